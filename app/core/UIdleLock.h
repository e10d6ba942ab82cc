#pragma once
// When the workstation locks itself: after a number of minutes without input (0: never).
// Time comes from the program clock, so tests move it instead of waiting.

#include <QDateTime>

class TIdleLock {
public:
    explicit TIdleLock(int minutes = 0);

    int Minutes() const { return FMinutes; }
    void SetMinutes(int minutes); // a negative value counts as 0
    // Input was seen: the idle time starts again.
    void Activity();
    // True when locking is on and no input was seen for the minutes.
    bool Due() const;

private:
    int FMinutes = 0;
    QDateTime FLastActivity;
};
