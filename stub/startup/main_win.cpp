// Placeholder entry until the start-up code lands.
#include <windows.h>
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return -1; }
