// All framework collections.
#pragma once

#include "framework/CArray.h"
#include "framework/CList.h"
#include "framework/CMap.h"
