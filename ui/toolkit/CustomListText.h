#pragma once
// Cell and heading texts that do not fit: characters come off the end until the text with
// "..." fits, keeping at least two, so a narrow column still hints at what it holds.
#include <QString>

namespace ui {

class Dc;

// The text as drawn in the width: unchanged when it fits with the margin, else shortened and
// ended with "...".
QString fitListText(const Dc& dc, const QString& text, int width, int margin);

} // namespace ui
