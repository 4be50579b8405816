// KVSTART shows a screen: the display is registered before anything
// can create the machine.
#include "kvstart/kvstart.h"
#include "platform/display/display.h"

int main(int argc, char** argv)
{
    kv::use_display();
    return kvstart_main(argc, argv);
}
