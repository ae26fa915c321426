// Compiles alone; the test writes a version that leans on First.cpp's macro.
int second()
{
    return 2;
}
