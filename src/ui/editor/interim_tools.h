#pragma once

// The tools the editor can already run, in the tool bar's order for what is
// selected: with nothing selected Editar, Texto, Stickers, Superponer and
// Agregar; for a text its edit (unless a sticker), Dividir, Duplicar and
// Borrar; for a clip Dividir, then Extraer audio, Congelar and the sound
// toggle where they apply, Duplicar and Borrar. Every tool rests during
// playback. A pure function of the document.

#include "document.h"

#include <QVariantList>

#include <optional>
#include <string>

namespace ruvo {

// Each tool: id, icon, label, enabled.
QVariantList interimTools(const Project& project, const std::optional<std::string>& selectedId,
                          bool playing);

} // namespace ruvo
