// KVRESULTS as a library: the whole program, which main.cpp starts.
#pragma once

int kvresults_main(int argc, char** argv);
