#pragma once
// The wait cursor for the length of one synchronous operation (a report, a backup, a bulk
// change); restored however the operation ends.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
    // Gives the normal cursor back early (before a message box, say).
    void Restore();

private:
    bool m_active = false;
};
