// Translation to C: the state the C-interface merge needs while it translates types.
#pragma once

void Omb_Toc_init();
void Omb_Toc_finish();
