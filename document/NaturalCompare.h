#pragma once
// Natural order of names that contain numbers, as the lists, the tree and the address sort show
// them: digit runs compare by their value ("Amp2" before "Amp10"), other characters without
// regard to case.
//
// The order is strict: two different names never compare equal. Names that read alike
// ("amp10" and "AMP10", "Amp7" and "Amp07") are told apart at the end, the shorter text first,
// then by their bytes; a sort that relies on the order therefore gives one result whatever the
// input order.

// Negative, zero or positive as a sorts before, with or after b; zero only for equal texts.
int naturalCompare(const char* a, const char* b);
