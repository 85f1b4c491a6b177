#pragma once

// The re-run flag of a loop that runs one thing at a time. Its owner keeps a busy flag beside
// it: a request while busy sets `pending` (any number collapse into one), and a run that ends
// with `pending` set clears it and runs once more, still busy.
struct RunCoalescer
{
    bool pending = false;

    // A request arrived while a run was under way.
    void request() { pending = true; }
    // At the end of a run: whether to run once more (and the request is then taken).
    bool takePending()
    {
        const bool again = pending;
        pending = false;
        return again;
    }
};
