#pragma once

// Every timeline edit operation, for callers that use several families.

#include "edit_free_track.h"
#include "edit_freeze_detach.h"
#include "edit_main_track.h"
#include "edit_pauses.h"
#include "edit_place_imported.h"
#include "edit_split_delete.h"
#include "edit_text.h"
#include "edit_trim_speed.h"
