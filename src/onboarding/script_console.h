#pragma once

#include <QString>

// Where a command script runs so the person can watch it, answer its prompts and read its
// errors: the windowing side fills it with a window holding one terminal pane. The default
// shows nothing.
class ScriptConsole
{
public:
    virtual ~ScriptConsole() = default;
    // True when the window opened with the script running.
    virtual bool open(const QString &scriptPath)
    {
        Q_UNUSED(scriptPath);
        return false;
    }
};
