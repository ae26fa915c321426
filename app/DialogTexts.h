#pragma once
// Texts of the application's dialogs: printf-style filling of string-table texts, and the caption and descriptive text (static 270) that several dialogs
// take as string ids.
#include <string>

class QWidget;

namespace ui {
class CDialog;
}

// printf-style formatting into a string.
std::string formatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Sets the dialog's caption and its static 270 from string ids; 0 keeps the template's.
void applyCaptionAndText(ui::CDialog& dialog, int captionId, int textId);
