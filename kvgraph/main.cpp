// KVGRAPH shows a screen: the display is registered before anything
// can create the machine.
#include "kvgraph/kvgraph.h"
#include "platform/display/display.h"

int main(int argc, char** argv)
{
    kv::use_display();
    return kvgraph_main(argc, argv);
}
