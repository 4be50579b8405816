// KVTEXT shows a screen: the display is registered before anything
// can create the machine.
#include "kvtext/kvtext.h"
#include "platform/display/display.h"

int main(int argc, char** argv)
{
    kv::use_display();
    return kvtext_main(argc, argv);
}
