/*
 * Keeps one shell pointer, null until set and not deleted here.
 */
#include "ui/views/IDeviceListShell.h"

namespace {
IDeviceListShell* g_shell = nullptr;
}

IDeviceListShell* deviceListShell() { return g_shell; }
void setDeviceListShell(IDeviceListShell* shell) { g_shell = shell; }
