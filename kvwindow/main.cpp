// KVWINDOW shows a screen: the display is registered before anything
// can create the machine.
#include "kvwindow/kvwindow.h"
#include "platform/display/display.h"

int main(int argc, char** argv)
{
    kv::use_display();
    return kvwindow_main(argc, argv);
}
