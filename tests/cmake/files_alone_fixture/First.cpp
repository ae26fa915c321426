// Defines a macro that only the files after it in its group see.
#define ONLY_AFTER_FIRST 2

int first()
{
    return ONLY_AFTER_FIRST;
}
