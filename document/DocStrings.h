/*
 * Pairs each message with its number as compile-time constants, so code can pass the number or
 * show the text directly. Being inline, each constant is one object shared by all the files that
 * include it.
 */
#pragma once
// The document layer's texts for the user, by their string-table number.
namespace docstrings {

// The text points to a string literal, which lives as long as the program, so nobody frees it.
struct SText {
    int id;
    const char* text;
};

inline constexpr SText EXIT_LOCK_TITLE{531, "Exit Lock Mode"};
inline constexpr SText EXIT_LOCK_PROMPT{532, "Password is required to exit lock mode."};
inline constexpr SText SAVE_TOO_LARGE{
    543, "Failed to save document!\nThe configuration is larger than the program can open again. Shorten its labels and save again."};
inline constexpr SText OPEN_FAILED{
    544, "Could not open and load the file!\nEither the filetype is not valid or the file is corrupt."};
// Ends in an empty line, so details appended to it start a paragraph of their own; SAVE_EXCEPTION
// does the same.
inline constexpr SText OPEN_EXCEPTION{545, "Could not open and load the file! Exception occured.\n\n"};
inline constexpr SText SAVE_EXCEPTION{546, "Failed to save document! Exception occured.\n\n"};
inline constexpr SText SAVE_FAILED{
    547, "Failed to save document!\nThe file could be read-only or used by another process."};
inline constexpr SText VERSION_UNSUPPORTED{
    548, "This file version is not supported by this release.\nPlease upgrade to the latest version."};
inline constexpr SText UNLOCK_CONFIGURATION_FIRST{560, "Please unlock configuration first."};
inline constexpr SText UNLOCK_OPERATIONS_FIRST{561, "Please unlock operations first. "};
inline constexpr SText OUT_OF_MEMORY{593, "Out of memory! Please restart application."};
inline constexpr SText ASK_UNLOCK_CONFIGURATION{639, "Unlock configuration? "};
inline constexpr SText ASK_UNLOCK_OPERATIONS{641, "Unlock operations? "};

} // namespace docstrings
