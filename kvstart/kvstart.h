// KVSTART as a library: the whole program, which main.cpp starts.
#pragma once

int kvstart_main(int argc, char** argv);
