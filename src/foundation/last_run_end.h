#pragma once

// How the program's last run ended, as the texts about the work it left say it: quit as a person
// quits it, crashed, or ended without being quit (killed, or the computer went down).
enum class LastRunEnd { Quit, Crashed, EndedUnquit };
