// KVBENCH shows a screen: the display is registered before anything
// can create the machine.
#include "kvbench/kvbench.h"
#include "platform/display/display.h"

int main(int argc, char** argv)
{
    kv::use_display();
    return kvbench_main(argc, argv);
}
