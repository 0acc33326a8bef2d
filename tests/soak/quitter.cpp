// A tool that ends the moment it starts, the way a broken install or a tool that hands over to
// another program does. The soak run configures it for one of the four tools, so that the loop
// keeps starting it and waiting for it in vain while everything else goes on.

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    return 0;
}
