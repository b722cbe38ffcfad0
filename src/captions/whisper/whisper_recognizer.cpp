/*
 * Runs a Whisper encoder and decoder on ONNX Runtime and turns one chunk of audio into timed
 * words. Construction opens both sessions and checks that they offer the outputs the later steps
 * ask for. Recognition encodes the audio once, settles the language, samples tokens greedily with
 * a key/value cache, and then runs the decoder again over the finished text to read the
 * cross-attention that yields word times. These steps share the encoder's output, the run options
 * through which a call is aborted, and a running total of inference time.
 */
#include "whisper_recognizer.h"

#include "bpe_tokenizer.h"
#include "damaged_model_file.h"
#include "greedy_decoding.h"
#include "log_mel.h"
#include "onnx_runtime.h"
#include "ort.h"
#include "whisper_config.h"
#include "word_alignment.h"

#include <QDebug>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <span>
#include <stdexcept>

namespace ruvo::captions::whisper {

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// One model input as the session describes it. Symbolic dimensions are negative in the shape, and
// decode replaces them when it builds empty cache tensors.
struct InputInfo {
    std::string name;
    ONNXTensorElementDataType type = ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT;
    std::vector<int64_t> shape;
};

std::vector<InputInfo> inputsOf(Ort::Session& session) {
    Ort::AllocatorWithDefaultOptions allocator;
    std::vector<InputInfo> inputs;
    for (std::size_t i = 0; i < session.GetInputCount(); ++i) {
        InputInfo info;
        // The allocated name is freed at the end of this statement, so it is copied into the
        // string at once.
        info.name = session.GetInputNameAllocated(i, allocator).get();
        // The type info must outlive the shape read from it.
        const Ort::TypeInfo type = session.GetInputTypeInfo(i);
        const auto tensor = type.GetTensorTypeAndShapeInfo();
        info.type = tensor.GetElementType();
        info.shape = tensor.GetShape();
        inputs.push_back(std::move(info));
    }
    return inputs;
}

std::set<std::string> outputsOf(Ort::Session& session) {
    Ort::AllocatorWithDefaultOptions allocator;
    std::set<std::string> outputs;
    for (std::size_t i = 0; i < session.GetOutputCount(); ++i)
        outputs.insert(session.GetOutputNameAllocated(i, allocator).get());
    return outputs;
}

// A tensor over memory another value owns.
Ort::Value viewOf(const Ort::Value& value) {
    // Created on the first call, when the runtime is already loaded; at namespace scope it would
    // call into the library before it was opened.
    static const Ort::MemoryInfo memory =
        Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
    const auto info = value.GetTensorTypeAndShapeInfo();
    const auto shape = info.GetShape();
    const std::size_t count = info.GetElementCount();
    const auto type = info.GetElementType();
    // The size is wanted in bytes: a 1x6x4x64 float tensor has 1536 elements and so 6144 bytes, or
    // 3072 in half precision. Types other than half floats are taken to be four bytes wide.
    const std::size_t bytes = count * (type == ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT16 ? 2 : 4);
    // Nothing is copied, so the source value must outlive the view. The cast is needed because
    // CreateTensor takes a mutable pointer even for a tensor used as input.
    return Ort::Value::CreateTensor(memory, const_cast<void*>(value.GetTensorRawData()), bytes,
                                    shape.data(), shape.size(), type);
}

std::string fileName(const std::filesystem::path& path) {
    return path.filename().string();
}

} // namespace

bool gpuAvailable() {
    // The static below calls into the library, so it has to be open first. A throw here leaves the
    // static unset, and a later call can try again.
    ensureOnnxRuntime();
    // Asked once: the answer holds for the run, and a failed probe logs.
    static const bool available = [] {
        const auto providers = Ort::GetAvailableProviders();
        if (std::find(providers.begin(), providers.end(), "CUDAExecutionProvider") ==
            providers.end())
            return false;
        // Being listed is not enough: the provider's own library and a device
        // must be there, which appending it finds out.
        try {
            Ort::SessionOptions options;
            options.AppendExecutionProvider_CUDA(OrtCUDAProviderOptions{});
            return true;
        } catch (const Ort::Exception&) {
            return false;
        }
    }();
    return available;
}

struct WhisperRecognizer::Impl {
    // Declared before the sessions so that it is destroyed after them, as they are created in this
    // environment.
    Ort::Env env{ORT_LOGGING_LEVEL_ERROR, "ruvo"};
    std::unique_ptr<BpeTokenizer> tokenizer;
    WhisperConfig config;
    std::unique_ptr<LogMel> mel;
    Ort::Session encoder{nullptr};
    Ort::Session decoder{nullptr};
    // Passed to the runs of both sessions, so abort reaches whichever one is under way.
    Ort::RunOptions run;
    std::vector<InputInfo> decoderInputs;
    // Layers and heads are both read from the decoder's past_key_values inputs in the constructor.
    // The layer count decides which cache outputs are requested.
    int layers = 0;
    int heads = 0;
    Ort::MemoryInfo memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
    // Seconds summed by timedRun over the several runs of one recognise call, which resets it at
    // the start.
    double inference = 0;

    using Values = std::map<std::string, Ort::Value>;

    // Names and inputs pair up by index, and the results come back in the order of outputs, which
    // the callers rely on when they index them.
    std::vector<Ort::Value> timedRun(Ort::Session& session, const std::vector<const char*>& names,
                                     const std::vector<Ort::Value>& inputs,
                                     const std::vector<std::string>& outputs) {
        // These pointers refer to the caller's strings, which stay alive for the length of the
        // run.
        std::vector<const char*> outputNames;
        for (const auto& name : outputs)
            outputNames.push_back(name.c_str());
        const auto start = Clock::now();
        try {
            auto result = session.Run(run, names.data(), inputs.data(), inputs.size(),
                                      outputNames.data(), outputNames.size());
            inference += secondsSince(start);
            return result;
        } catch (const Ort::Exception& error) {
            // The runtime's own words are English: the log keeps them.
            qWarning().noquote() << "[voz] el modelo falló:" << error.what();
            throw std::runtime_error("el modelo de voz no pudo procesar el audio");
        }
    }

    Ort::Value encode(const float* audio, std::size_t count) {
        std::vector<float> features = mel->compute(audio, count);
        const std::array<int64_t, 3> shape{1, config.mel.bands, config.mel.frames};
        std::vector<Ort::Value> inputs;
        // The tensor borrows the features vector, which lives until the run has returned. The
        // shape claims bands times frames values, so compute has to deliver that many whatever the
        // length of the audio.
        inputs.push_back(Ort::Value::CreateTensor<float>(memory, features.data(), features.size(),
                                                         shape.data(), shape.size()));
        auto outputs = timedRun(encoder, {"input_features"}, inputs, {"last_hidden_state"});
        return std::move(outputs.front());
    }

    // One decoder call; `past` is empty on the first call of a sequence.
    std::vector<Ort::Value> decode(const std::vector<int64_t>& ids, int64_t pastLength,
                                   const Ort::Value& hidden, const Values& past,
                                   const std::vector<std::string>& outputs) {
        // CreateTensor needs mutable memory, hence the copy. The copy, the cache flag, the
        // positions and the shapes are all declared outside the loop because the tensors built
        // there borrow the data until timedRun returns.
        std::vector<int64_t> idsCopy = ids;
        const std::array<int64_t, 2> idsShape{1, static_cast<int64_t>(ids.size())};
        // False on the first call, when the cache tensors fed below are empty placeholders.
        bool useCache = !past.empty();
        const std::array<int64_t, 1> one{1};
        std::vector<int64_t> positions;
        // Positions continue from the cached tokens: a three-token prompt gets 0, 1, 2, and the
        // next single token, with pastLength 3, gets 3.
        for (std::size_t i = 0; i < ids.size(); ++i)
            positions.push_back(pastLength + static_cast<int64_t>(i));
        const std::array<int64_t, 1> positionsShape{static_cast<int64_t>(positions.size())};
        Ort::AllocatorWithDefaultOptions allocator;
        std::vector<const char*> names;
        std::vector<Ort::Value> inputs;
        // Driven by the model's own input list, so use_cache_branch or cache_position is fed just
        // to a decoder that declares it. Each pass adds one name and one tensor, which keeps the
        // two vectors in step.
        for (const InputInfo& input : decoderInputs) {
            names.push_back(input.name.c_str());
            if (input.name == "input_ids") {
                inputs.push_back(Ort::Value::CreateTensor<int64_t>(
                    memory, idsCopy.data(), idsCopy.size(), idsShape.data(), idsShape.size()));
            } else if (input.name == "encoder_hidden_states") {
                inputs.push_back(viewOf(hidden));
            } else if (input.name == "use_cache_branch") {
                inputs.push_back(
                    Ort::Value::CreateTensor<bool>(memory, &useCache, 1, one.data(), 1));
            } else if (input.name == "cache_position") {
                inputs.push_back(Ort::Value::CreateTensor<int64_t>(
                    memory, positions.data(), positions.size(), positionsShape.data(), 1));
            } else if (const auto found = past.find(input.name); found != past.end()) {
                // A view is enough, because the caller's map owns the cached tensor and replaces
                // it after the run is over.
                inputs.push_back(viewOf(found->second));
            } else if (input.name.starts_with("past_key_values.")) {
                // Nothing cached yet: the symbolic batch is 1, every other
                // unknown length 0.
                std::vector<int64_t> shape = input.shape;
                // For example {-1, 6, -1, 64} becomes {1, 6, 0, 64}, a valid tensor with no
                // elements.
                for (std::size_t d = 0; d < shape.size(); ++d)
                    if (shape[d] < 0) shape[d] = d == 0 ? 1 : 0;
                // The element type comes from the declared input, so a half-precision cache gets a
                // placeholder of the right type.
                inputs.push_back(
                    Ort::Value::CreateTensor(allocator, shape.data(), shape.size(), input.type));
            } else {
                throw std::runtime_error("el decodificador pide una entrada desconocida: " +
                                         input.name);
            }
        }
        return timedRun(decoder, names, inputs, outputs);
    }

    // Lists the cache outputs by layer, decoder before encoder and key before value:
    // present.0.decoder.key, present.0.decoder.value, present.0.encoder.key and so on. Six layers
    // give 24 names, or 12 without the encoder's.
    std::vector<std::string> presentNames(bool withEncoder) const {
        std::vector<std::string> names;
        for (int i = 0; i < layers; ++i)
            for (const char* kind : {"decoder", "encoder"})
                for (const char* part : {"key", "value"})
                    if (withEncoder || std::string(kind) == "decoder")
                        names.push_back("present." + std::to_string(i) + "." + kind + "." + part);
        return names;
    }

    // The logits of the last position, in the output's own memory.
    static std::span<float> lastRow(Ort::Value& logits) {
        // The shape is batch, rows, width with a batch of one. With 3 rows of width 10 the span
        // starts at element 20. It points into the tensor, so the value must outlive it.
        const auto shape = logits.GetTensorTypeAndShapeInfo().GetShape();
        const auto width = static_cast<std::size_t>(shape.back());
        const auto rows = static_cast<std::size_t>(shape[1]);
        return {logits.GetTensorMutableData<float>() + (rows - 1) * width, width};
    }

    int detectLanguage(const Ort::Value& hidden) {
        // One step from the start token alone, without a cache; the logits that follow it rank the
        // languages. The outputs are kept in a variable because lastRow points into them.
        auto outputs = decode({config.startOfTranscript}, 0, hidden, {}, {"logits"});
        return likeliestLanguage(lastRow(outputs[0]), config);
    }

    // Greedy decoding with the timestamp rules; returns the sampled tokens.
    std::vector<int> sample(const std::vector<int64_t>& prompt, const Ort::Value& hidden) {
        // The logits come first, so result[0] is the logits and the cache entries start at index
        // 1.
        std::vector<std::string> outputs{"logits"};
        for (auto& name : presentNames(true))
            outputs.push_back(std::move(name));
        Values past;
        std::vector<int> sampled;
        std::vector<int64_t> ids = prompt;
        int64_t length = 0;
        // Half the positions go to sampled tokens, for instance 224 of 448. The loop's second test
        // also counts the prompt, so cached and pending tokens together stay within what the
        // decoder can place.
        const auto limit = static_cast<std::size_t>(config.maxTargetPositions / 2);
        while (sampled.size() < limit &&
               length + static_cast<int64_t>(ids.size()) < config.maxTargetPositions) {
            // The first pass feeds the whole prompt; later ones feed just the newest token and
            // leave the rest to the cache.
            auto result = decode(ids, length, hidden, past, outputs);
            const std::span<float> logits = lastRow(result[0]);
            // Edits the logits in place, so it has to come before argmax. It is given the tokens
            // sampled so far because the rules depend on them.
            filterLogits(logits, sampled, config);
            const int token = argmax(logits);
            // Each output is stored under the name of the input it feeds next:
            // present.0.decoder.key becomes past_key_values.0.decoder.key. Entries that were not
            // requested this time stay in the map untouched.
            for (std::size_t i = 1; i < outputs.size(); ++i)
                past.insert_or_assign("past_key_values." +
                                          outputs[i].substr(std::string("present.").size()),
                                      std::move(result[i]));
            // With 6 layers the first list has 25 names, more than 13, and is cut to the logits
            // and 12 decoder entries. From then on it has exactly 13 and the test fails.
            if (outputs.size() > 1 + static_cast<std::size_t>(layers) * 2)
                outputs = [&] {
                    // The encoder's keys and values stay those of the first
                    // call; later calls answer with empty ones.
                    std::vector<std::string> names{"logits"};
                    for (auto& name : presentNames(false))
                        names.push_back(std::move(name));
                    return names;
                }();
            // Counts the tokens now in the cache, so it must be updated before ids is replaced: 3
            // after a three-token prompt, then 4.
            length += static_cast<int64_t>(ids.size());
            // Leaves before the push, so the end token is not part of the result.
            if (token == config.endOfText) break;
            sampled.push_back(token);
            ids = {token};
        }
        return sampled;
    }

    // Alignment-head attention of the teacher-forced sequence, cropped to
    // the positions that hold real audio.
    std::vector<Matrix> attention(const std::vector<int64_t>& sequence, const Ort::Value& hidden,
                                  int positions) {
        std::vector<std::string> outputs;
        // Maps a layer to the index of its output, so that heads sharing a layer request it once.
        // Heads (3,1), (4,2) and (4,3) ask for two outputs, with layer 3 at index 0 and layer 4 at
        // index 1.
        std::map<int, std::size_t> slot;
        for (const auto& [layer, head] : config.alignmentHeads)
            if (!slot.contains(layer)) {
                slot[layer] = outputs.size();
                outputs.push_back("cross_attentions." + std::to_string(layer));
            }
        // The full sequence goes in with no cache, so the attention has one row for each of its
        // tokens.
        auto result = decode(sequence, 0, hidden, {}, outputs);
        std::vector<Matrix> matrices;
        for (const auto& [layer, head] : config.alignmentHeads) {
            const Ort::Value& value = result[slot[layer]];
            const auto shape =
                value.GetTensorTypeAndShapeInfo().GetShape(); // 1, heads, rows, audio
            const auto rows = static_cast<int>(shape[2]);
            const auto width = static_cast<std::size_t>(shape[3]);
            const int cols = std::min<int>(positions, static_cast<int>(width));
            // Heads lie one after another: with 10 rows of width 1500, head 2 starts 30000 floats
            // in.
            const float* data =
                value.GetTensorData<float>() + static_cast<std::size_t>(head) * rows * width;
            Matrix matrix{rows, cols, std::vector<float>(static_cast<std::size_t>(rows) * cols)};
            // The source advances by the full width and the copy by the cropped one, so rows are
            // copied singly.
            for (int r = 0; r < rows; ++r)
                std::copy_n(data + r * width, cols, &matrix.at(r, 0));
            matrices.push_back(std::move(matrix));
        }
        return matrices;
    }
};

WhisperRecognizer::WhisperRecognizer(const std::filesystem::path& folder,
                                     const std::filesystem::path& encoder,
                                     const std::filesystem::path& decoder,
                                     const RecognizerOptions& options) {
    // The order matters here: the library must be open before Impl exists, since its members
    // create Ort objects; the tokenizer must be loaded before the configuration, which looks up
    // tokens in it; and the mel settings come from that configuration.
    ensureOnnxRuntime();
    m_impl = std::make_unique<Impl>();
    Impl& m = *m_impl;
    m.tokenizer = std::make_unique<BpeTokenizer>(folder / "tokenizer.json");
    m.config = readWhisperConfig(folder, *m.tokenizer);
    m.mel = std::make_unique<LogMel>(m.config.mel);

    Ort::SessionOptions session;
    session.SetIntraOpNumThreads(options.threads);
    session.SetGraphOptimizationLevel(GraphOptimizationLevel::ORT_ENABLE_ALL);
    // Between model runs the decoding loop works on this thread; spinning
    // pool threads would only take the cores it needs.
    session.AddConfigEntry("session.intra_op.allow_spinning", "0");
    // A GPU that was asked for but is not there is an error, with no silent fall back to the
    // processor.
    if (options.gpu) {
        if (!gpuAvailable()) throw std::runtime_error("no hay una GPU disponible");
        session.AppendExecutionProvider_CUDA(OrtCUDAProviderOptions{});
    }
    const auto open = [&](const std::filesystem::path& file) {
        try {
            return Ort::Session(m.env, file.c_str(), session);
        } catch (const Ort::Exception& error) {
            throw DamagedModelFile(file,
                                   "no se pudo cargar " + fileName(file) + ": " + error.what());
        }
    };
    m.encoder = open(encoder);
    m.decoder = open(decoder);

    const auto encoderOutputs = outputsOf(m.encoder);
    if (!encoderOutputs.contains("last_hidden_state"))
        throw DamagedModelFile(encoder,
                               fileName(encoder) + " no tiene la salida last_hidden_state");
    m.decoderInputs = inputsOf(m.decoder);
    for (const InputInfo& input : m.decoderInputs) {
        // There is one such input per layer, so counting them gives the number of layers.
        // Dimension 1 of the four-dimensional cache shape is the number of heads.
        if (input.name.starts_with("past_key_values.") && input.name.ends_with(".decoder.key")) {
            ++m.layers;
            if (input.shape.size() == 4) m.heads = static_cast<int>(input.shape[1]);
        }
    }
    const auto decoderOutputs = outputsOf(m.decoder);
    std::vector<std::string> needed{"logits"};
    // presentNames depends on the layer count, so this has to follow the loop above.
    for (auto& name : m.presentNames(true))
        needed.push_back(std::move(name));
    // Checked at load because attention uses the head as a plain offset into the tensor. Numbering
    // starts at 0, so 6 layers allow layer 5 but not 6.
    for (const auto& [layer, head] : m.config.alignmentHeads) {
        if (layer >= m.layers || head >= m.heads)
            throw std::runtime_error("la cabeza de alineación " + std::to_string(layer) + "," +
                                     std::to_string(head) + " no existe en el decodificador");
        needed.push_back("cross_attentions." + std::to_string(layer));
    }
    for (const auto& name : needed)
        if (!decoderOutputs.contains(name))
            throw DamagedModelFile(decoder, fileName(decoder) + " no tiene la salida " + name);
}

// Defined here because unique_ptr needs the complete Impl to destroy it.
WhisperRecognizer::~WhisperRecognizer() = default;

// Touches nothing but the run options. The interrupted run fails with an Ort exception, which
// timedRun turns into a runtime_error, so the aborted recognise call ends by throwing.
void WhisperRecognizer::abort() {
    m_impl->run.SetTerminate();
}

std::vector<WordChunk> WhisperRecognizer::recognize(const float* audio, std::size_t count,
                                                    const std::optional<std::string>& language) {
    Impl& m = *m_impl;
    const auto start = Clock::now();
    m.inference = 0;
    const MelSettings& mel = m.config.mel;
    // Audio past the model's window is dropped: with a window of 480000 samples, a count of 500000
    // becomes 480000. The clipped count also sets the number of audio positions further down.
    count = std::min<std::size_t>(count, static_cast<std::size_t>(mel.samples));
    // Kept until the end of the call, since the decoder runs below take views of it.
    const Ort::Value hidden = m.encode(audio, count);

    int languageToken = 0;
    if (language) {
        const auto found = m.config.languages.find(*language);
        if (found == m.config.languages.end())
            throw std::runtime_error("el modelo no conoce el idioma " + *language);
        languageToken = found->second;
    } else {
        languageToken = m.detectLanguage(hidden);
    }
    // The length of this prompt is also the number of attention rows that jumpTimes skips.
    const std::vector<int64_t> prompt{m.config.startOfTranscript, languageToken,
                                      m.config.transcribe};
    const std::vector<int> sampled = m.sample(prompt, hidden);

    std::vector<int> text;
    // Timestamps and other special tokens have ids from endOfText upwards and are dropped. If no
    // text is left, the alignment pass is skipped and the result is empty.
    for (const int token : sampled)
        if (token < m.config.endOfText) text.push_back(token);
    std::vector<WordChunk> chunks;
    if (!text.empty()) {
        // Five text tokens make a sequence of 10: three for the prompt, noTimestamps, the text and
        // endOfText. jumpTimes drops the prompt rows and the last one, leaving 6 rows, which is
        // the one time more than the text tokens that timedWords needs.
        std::vector<int64_t> sequence = prompt;
        sequence.push_back(m.config.noTimestamps);
        sequence.insert(sequence.end(), text.begin(), text.end());
        sequence.push_back(m.config.endOfText);
        // Two feature frames per audio position.
        const int frames = static_cast<int>(count / static_cast<std::size_t>(mel.hop));
        // With a hop of 160, 80000 samples give 500 frames and 250 positions. The minimum of 1
        // keeps a very short chunk from having no columns to align.
        const int positions = std::max(1, frames / 2);
        // A hop of 160 at 16000 Hz gives 0.02 s per position.
        const double secondsPerPosition = 2.0 * mel.hop / mel.sampleRate;
        const auto times =
            jumpTimes(m.attention(sequence, hidden, positions), static_cast<int>(prompt.size()),
                      m.config.medianFilterWidth, secondsPerPosition);
        for (auto& word : timedWords(text, times, *m.tokenizer))
            chunks.push_back({std::move(word.text), word.start, word.end});
    }
    // Reached on success alone, so a call that throws leaves the previous figures. The token count
    // includes sampled timestamps but not the end token.
    m_times = {secondsSince(start), m.inference, static_cast<int>(sampled.size())};
    return chunks;
}

} // namespace ruvo::captions::whisper
