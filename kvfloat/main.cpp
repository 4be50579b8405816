// KVFLOAT shows a screen: the display is registered before anything
// can create the machine.
#include "kvfloat/kvfloat.h"
#include "platform/display/display.h"

int main(int argc, char** argv)
{
    kv::use_display();
    return kvfloat_main(argc, argv);
}
