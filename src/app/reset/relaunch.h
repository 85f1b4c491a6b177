#pragma once

// Set by the factory reset's relaunch just before it asks the program to quit: the quit then
// asks nothing and writes nothing into the data folder or the settings. False at start.
bool relaunchInProgress();
void setRelaunchInProgress(bool inProgress);
