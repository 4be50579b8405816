// KVGRAPH as a library: the whole program, which main.cpp starts.
#pragma once

int kvgraph_main(int argc, char** argv);
