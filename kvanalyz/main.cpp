// KVANALYZ shows a screen: the display is registered before anything
// can create the machine.
#include "kvanalyz/kvanalyz.h"
#include "platform/display/display.h"

int main(int argc, char** argv)
{
    kv::use_display();
    return kvanalyz_main(argc, argv);
}
