#pragma once

class QWidget;

// A tool window (Agent Tools, Help, the publish panel) closes on Escape as a sheet does: an
// Escape that no control inside takes (a field's own completion, a list's edit) reaches the window
// and closes it. Terminals and conversation windows keep Escape for what is in them.
void closeOnEscape(QWidget *window);
