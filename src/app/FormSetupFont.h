#pragma once
// "Настройка шрифтов": the user's fonts for lists, entry fields and buttons.
#include "ui/InterfaceFonts.h"
#include "ui/WindowFrame.h"
#include <QWidget>
#include <array>
#include <functional>

class QCheckBox;
class QPushButton;
class DMVirmena;

class FormSetupFont : public WindowFrame {
    Q_OBJECT

public:
    explicit FormSetupFont(DMVirmena &dm, QWidget *parent = nullptr);

    // The sample button and the "По умолчанию" box of a group.
    QPushButton *Sample(FontGroup g) const { return m_samples[int(g)]; }
    QCheckBox *DefaultBox(FontGroup g) const { return m_defaults[int(g)]; }
    QFont DesignedFont(FontGroup g) const { return m_designed[int(g)]; }

    // Gives the sample the chosen font and clears its "По умолчанию" (the font dialog's OK).
    void ChooseFont(FontGroup g, const QFont &font);
    // The choice as it stands in the window.
    InterfaceFonts Choice() const;
    void SaveClick();

    // The font dialog; tests put their own answer here.
    std::function<bool(QFont &font, QWidget *parent)> AskFont;

    QPushButton *NSave;
    QPushButton *NCancel;

protected:
    void showEvent(QShowEvent *event) override;

private:
    DMVirmena &m_dm;
    std::array<QPushButton *, 3> m_samples{};
    std::array<QCheckBox *, 3> m_defaults{};
    std::array<QFont, 3> m_designed;
};
