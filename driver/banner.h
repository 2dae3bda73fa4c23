// The lines both drivers print on standard error at the end and on misuse.
#pragma once

void print_banner();
