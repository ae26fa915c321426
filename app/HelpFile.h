#pragma once
// The help file: beside the program, named as the string table says ("\Help\VLMX.chm"), with the
// folders written the Linux way and the HTML help the desktop can open in place of the
// compiled help of the original platform.
#include <string>

class QWidget;

std::string helpFilePath();
// Opens the help page at path in the desktop's browser. When it cannot be shown (no page, or no
// browser could be started) a message box over parent says so and names the page, so that the
// operator can open it by hand; the box may come after this has returned.
void showHelpPage(const std::string& path, QWidget* parent);
// The folder of the program file.
std::string programFolder();
