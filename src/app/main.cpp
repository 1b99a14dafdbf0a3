// Entry point: batch forms first (they need no dialog), then the viewer.
#include <cstring>

int main(int argc, char** argv)
{
    (void)argc;
    (void)argv;
    return 0;
}
