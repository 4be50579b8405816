// KVDESC shows a screen: the display is registered before anything
// can create the machine.
#include "kvdesc/kvdesc.h"
#include "platform/display/display.h"

int main(int argc, char** argv)
{
    kv::use_display();
    return kvdesc_main(argc, argv);
}
