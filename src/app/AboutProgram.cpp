/*
 * Builds the fixed-size "О программе" dialog: a painted picture on the left and, on the right, a
 * gradient panel with two shadowed titles, the version, the maker's lines from Maker() and a
 * button that closes the dialog. The mail and web labels work as links through the dialog's own
 * event filter. A press turns a link maroon. A release turns it navy again and, when it is a
 * left-button release inside the label, opens the mailto URL or the web page with
 * QDesktopServices. When no mail program opens, a message gives the address instead.
 */
#include "app/AboutProgram.h"
#include "ui/InterfaceFonts.h"
#include "app/BuildInfo.h"
#include "session/DMVirmena.h"
#include "ui/MessageBoxes.h"
#include "ui/ShadowLabel.h"
#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {
// Navy is the text colour of every label made by TextLabel and the resting colour of the two
// links; Maroon shows only while a link is held down.
const QColor Navy(0x00, 0x00, 0x80);
const QColor Maroon(0x80, 0x00, 0x00);

// The maker's artwork at the left: deep blue facets of quartzite.
class AboutPicture : public QWidget {
public:
    explicit AboutPicture(QWidget *parent) : QWidget(parent) { setFixedWidth(249); }
protected:
    // The facets are laid out as fractions of the widget's size, so they follow its height. With
    // the fixed width of 249, the shared apex of the first two facets sits at x = 124.5. fills[i]
    // colours facets[i], and the loop's 4 matches both arrays.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient bg(0, 0, width(), height());
        bg.setColorAt(0, QColor(0x10, 0x24, 0x5C));
        bg.setColorAt(1, QColor(0x47, 0x87, 0xFE));
        p.fillRect(rect(), bg);
        const double w = width(), h = height();
        const QPolygonF facets[] = {
            {{QPointF(w * 0.50, h * 0.08), QPointF(w * 0.28, h * 0.35), QPointF(w * 0.32, h * 0.85), QPointF(w * 0.50, h * 0.95)}},
            {{QPointF(w * 0.50, h * 0.08), QPointF(w * 0.72, h * 0.35), QPointF(w * 0.68, h * 0.85), QPointF(w * 0.50, h * 0.95)}},
            {{QPointF(w * 0.20, h * 0.40), QPointF(w * 0.08, h * 0.60), QPointF(w * 0.14, h * 0.90), QPointF(w * 0.28, h * 0.92)}},
            {{QPointF(w * 0.80, h * 0.40), QPointF(w * 0.92, h * 0.60), QPointF(w * 0.86, h * 0.90), QPointF(w * 0.72, h * 0.92)}},
        };
        const QColor fills[] = {QColor(0xF0, 0xFB, 0xFF, 230), QColor(0xB0, 0xC8, 0xF8, 230), QColor(0xD0, 0xE0, 0xFF, 200),
                                QColor(0x90, 0xB0, 0xF0, 200)};
        p.setPen(QPen(QColor(255, 255, 255, 180), 1));
        for (int i = 0; i < 4; ++i) {
            p.setBrush(fills[i]);
            p.drawPolygon(facets[i]);
        }
    }
};

// The panel with a lowered double bevel and the colour gradient.
class GradientPanel : public QFrame {
public:
    explicit GradientPanel(QWidget *parent) : QFrame(parent)
    {
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        setLineWidth(2);
    }
protected:
    // The gradient is painted first and its painter ended before QFrame::paintEvent runs, because
    // the frame opens its own painter to draw the sunken bevel on top, and a widget takes only one
    // active painter at a time.
    void paintEvent(QPaintEvent *e) override
    {
        QPainter p(this);
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, QColor(0xF0, 0xFB, 0xFF));
        g.setColorAt(1, QColor(0x47, 0x87, 0xFE));
        p.fillRect(rect(), g);
        p.end();
        QFrame::paintEvent(e);
    }
};

// Makes a horizontally centred navy label under the given parent, which owns it, with the given
// object name, point size and weight.
QLabel *TextLabel(const QString &name, const QString &text, int points, bool bold, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    QFont f = l->font();
    f.setPointSize(points);
    f.setBold(bold);
    l->setFont(f);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, Navy);
    l->setPalette(pal);
    l->setAlignment(Qt::AlignHCenter);
    return l;
}

// Changes only the WindowText role and keeps every other palette colour of the label.
void SetTextColor(QLabel *l, const QColor &c)
{
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, c);
    l->setPalette(pal);
}
}

AboutProgram::AboutProgram(QWidget *parent) : DialogFrame(parent)
{
    setObjectName(QStringLiteral("AboutProgram"));
    setWindowTitle(QStringLiteral("О программе"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    // The 742 x 224 size is fixed. The picture takes its fixed 249 pixels, and the panel, with
    // stretch 1, takes the remaining 493.
    setFixedSize(742, 224);

    auto *panel = new GradientPanel(this);
    auto *family = new ShadowLabel(QStringLiteral("К в а р ц и т"), panel);
    QFont ff(QStringLiteral("Arial"), 28);
    ff.setBold(true);
    ff.setUnderline(true);
    family->setFont(ff);
    family->SetColors(Qt::blue, Qt::black);
    auto *product = new ShadowLabel(QStringLiteral("В и р м е н а"), panel);
    QFont pf(QStringLiteral("Arial"), 22);
    pf.setBold(true);
    product->setFont(pf);
    product->SetColors(Qt::blue, Qt::black);

    const MakerInfo &maker = Maker();
    // Each label's object name is the same as its member name.
    LVerPrg = TextLabel(QStringLiteral("LVerPrg"), ProgramVersionText(), 10, true, panel);
    LLegCop = TextLabel(QStringLiteral("LLegCop"), maker.authors, 10, false, panel);
    LCopyright = TextLabel(QStringLiteral("LCopyright"), maker.copyright, 10, false, panel);
    LPhone = TextLabel(QStringLiteral("LPhone"), maker.phone, 8, false, panel);
    L_Email = TextLabel(QStringLiteral("L_Email"), maker.mailAddress, 8, false, panel);
    L_Sait = TextLabel(QStringLiteral("L_Sait"), maker.webAddress, 8, false, panel);
    L_Email->setToolTip(QStringLiteral("Написать письмо"));
    L_Sait->setToolTip(QStringLiteral("Наш сайт"));
    // Underline and a hand cursor make the two labels look like links. The event filter sends
    // their mouse events to this dialog's eventFilter.
    for (QLabel *link : {L_Email, L_Sait}) {
        QFont f = link->font();
        f.setUnderline(true);
        link->setFont(f);
        link->setCursor(Qt::PointingHandCursor);
        link->installEventFilter(this);
    }
    // "ОK": a Cyrillic О and a Latin K
    NOk = new QPushButton(QStringLiteral("\u041EK"), panel);
    NOk->setObjectName(QStringLiteral("NOk"));
    QFont bf = NOk->font();
    bf.setBold(true);
    NOk->setFont(bf);
    NOk->setDefault(true);
    connect(NOk, &QPushButton::clicked, this, &QDialog::reject);  // also the cancel button: Esc presses it

    auto *col = new QVBoxLayout(panel);
    col->setSpacing(0);
    col->setContentsMargins(8, 4, 8, 6);
    col->addWidget(family);
    col->addWidget(product);
    col->addWidget(LVerPrg);
    col->addWidget(LLegCop);
    col->addWidget(LCopyright);
    col->addWidget(LPhone);
    col->addWidget(L_Email);
    col->addWidget(L_Sait);
    col->addSpacing(4);
    // The button stays at its own width, centred, instead of stretching across the column.
    col->addWidget(NOk, 0, Qt::AlignHCenter);

    auto *main = new QHBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(new AboutPicture(this));
    main->addWidget(panel, 1);

    // Centres the dialog on its screen's available area. For an area of 1920 x 1040 at the origin,
    // the centre is (959, 519) and rect().center() is (370, 111), so the dialog moves to (589,
    // 408).
    if (QScreen *s = screen()) move(s->availableGeometry().center() - rect().center());
}

// The address goes in as the path of a mailto URL with no host, so it reads mailto:address.
QUrl AboutProgram::MailUrl()
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(Maker().mailAddress);
    return url;
}

QUrl AboutProgram::WebUrl()
{
    return QUrl(Maker().webAddress);
}

void AboutProgram::L_EmailClick()
{
    // openUrl returns false when the desktop has no handler for mailto; the message then gives the
    // address so the user can write by hand.
    if (!QDesktopServices::openUrl(MailUrl()))
        ShowMessage(this, QStringLiteral("Не удалось открыть почтовую программу. Напишите нам по адресу ")
                              + Maker().mailAddress);
}

void AboutProgram::L_SaitClick()
{
    // Any failure to open the page is ignored here; no message is shown.
    QDesktopServices::openUrl(WebUrl());
}

// Only the two link labels get special handling. A press recolours the label and still goes on to
// the base filter. A release is always consumed, and the colour is restored even when the pointer
// left the label. The click action runs only for the left button released inside the label's rect,
// so dragging off the label cancels it.
bool AboutProgram::eventFilter(QObject *watched, QEvent *event)
{
    auto *label = qobject_cast<QLabel *>(watched);
    if (label && (label == L_Email || label == L_Sait)) {
        if (event->type() == QEvent::MouseButtonPress) {
            SetTextColor(label, Maroon);
        } else if (event->type() == QEvent::MouseButtonRelease) {
            SetTextColor(label, Navy);
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton
                && label->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint())) {
                label == L_Email ? L_EmailClick() : L_SaitClick();
            }
            return true;
        }
    }
    // Events of other objects, and link events other than a release, go to the base class
    // unchanged.
    return QDialog::eventFilter(watched, event);
}

void AboutProgram::showEvent(QShowEvent *event)
{
    DialogFrame::showEvent(event);  // the fonts
}
