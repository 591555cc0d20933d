// Declaration checking: aggregate, datatype and enum declarations entered into the environment.
#pragma once

#include "absyn.h"
#include "tcenv.h"

void Omb_Tc_tcAggrdecl(Tenv *te, seg_t loc, aggrdecl_t ad);
void Omb_Tc_tcDatatypedecl(Tenv *te, seg_t loc, datatypedecl_t tud);
void Omb_Tc_tcEnumdecl(Tenv *te, seg_t loc, enumdecl_t ed);
