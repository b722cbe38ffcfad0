// ruvo_probe FILE...: what an import would make of the files, without a
// project: each accepted record on one line, then each warning.

#include "import.h"

#include <fmt/format.h>

#include <QGuiApplication>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv); // Qt's image readers want one
    std::vector<ruvo::PickedFile> files;
    for (int i = 1; i < argc; ++i)
        files.push_back(ruvo::pickFile(argv[i]));
    if (files.empty()) {
        fmt::print(stderr, "uso: ruvo_probe ARCHIVO...\n");
        return 2;
    }
    const auto batch = ruvo::probeBatch(files, ruvo::ImportTarget::main);
    for (std::size_t i = 0; i < batch.accepted.size(); ++i) {
        const auto& media = batch.accepted[i];
        fmt::print("{}: {} {} {}x{} {:.3f} s audio={} thumb={}\n", batch.files[i].name, media.kind,
                   media.codec.value_or("-"), media.width.value_or(0), media.height.value_or(0),
                   media.durationUs.value_or(0) / 1e6, media.hasAudio.value_or(false),
                   media.thumb ? "sí" : "no");
    }
    for (const auto& warning : batch.warnings)
        fmt::print("{}\n", warning);
    return batch.warnings.empty() ? 0 : 1;
}
