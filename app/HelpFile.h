#pragma once
// The help file: beside the program, named as the string table says ("\Help\VLMX.chm"), with the
// folders written the Linux way and the HTML help the desktop can open in place of the
// compiled help of the original platform.
#include <string>

std::string helpFilePath();
// The folder of the program file.
std::string programFolder();
