#pragma once
// Free helpers of the user interface: the text of a failed bridge connection, posting a message
// only when none of its kind waits, and the natural order of names.
#include "core/IString.h"
#include "ui/platform/Wnd.h"

class CVLMXUIToolbox {
public:
    // Appends "Error connecting to subnet # <subnet> (<where>): ", the reason for the connect
    // result code and a line break, so that the failures of several bridges gather in one text.
    // where is the bridge's IP address or its name.
    static void formatConnectError(IString& text, unsigned subnet, const char* where, int resultCode);

    // Posts the message unless one of that number already waits for the window: then 1 without
    // posting; otherwise 1 when posted and 0 when the window is gone.
    static int postMessageOnce(ui::WndHandle window, unsigned message, ui::WPARAM wParam, ui::LPARAM lParam);

    // Natural order of names that contain numbers ("Amp2" before "Amp10"), letters without regard
    // to case; negative, zero or positive as a sorts before, with or after b.
    static int cmpFn(const char* a, const char* b);
};
