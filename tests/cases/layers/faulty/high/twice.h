// A name another layer holds too.
#pragma once
