/*
 * Returns the dashboard's text just as dashboardPageText supplies it.
 */
#include "diagnostics/loopback/dashboard_page.h"

#include "diagnostics/debug_mirror/dashboard_page_text.h"

QString dashboardPage()
{
    return dashboardPageText();
}
