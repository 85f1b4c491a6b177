#pragma once

#include <QString>

// The dashboard's text. It holds no secret, since every local process can fetch it: its
// script takes the write token from the address's fragment or from the person.
QString dashboardPage();
