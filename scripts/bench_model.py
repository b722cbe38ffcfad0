"""The benchmark's speech model: random weights in the real whisper-base
shapes (6 encoder and 6 decoder layers, width 512, 8 heads, 1500 audio
positions, vocabulary 51865), its linear layers 8-bit quantized as the CPU
files are (DynamicQuantizeLinear + MatMulInteger), with the real input and
output names. A large bias on the logits, by decoder position, makes greedy
decoding produce 60 tokens (a timestamp, 58 text tokens, a timestamp) and
then the end, so every run decodes the same amount.

Used by make_whisper_fixtures --bench; about 250 MB, never committed.
"""
import os

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

WIDTH, HEADS, LAYERS, FFN = 512, 8, 6, 2048
HEAD_DIM = WIDTH // HEADS
VOCAB, FRAMES, POSITIONS, MAX_TARGET = 51865, 3000, 1500, 448
TS0, EOT, TRANSCRIBE, ES = 50364, 50257, 50359, 50262
ALIGNMENT_HEADS = [[3, 1], [4, 2], [4, 3], [4, 7], [5, 1], [5, 2], [5, 4], [5, 6]]


class Graph:
    def __init__(self, seed, prefix):
        self.prefix = prefix
        self.nodes, self.inits = [], []
        self.rng = np.random.default_rng(seed)
        self.count = 0

    def name(self, base):
        self.count += 1
        return f"{self.prefix}{base}_{self.count}"

    def init(self, array, base="w"):
        name = self.name(base)
        self.inits.append(numpy_helper.from_array(array, name))
        return name

    def const(self, values, dtype=np.int64):
        return self.init(np.array(values, dtype=dtype), "c")

    def op(self, kind, inputs, outputs=1, **attrs):
        names = [self.name(kind.lower()) for _ in range(outputs)]
        self.nodes.append(helper.make_node(kind, inputs, names, **attrs))
        return names[0] if outputs == 1 else names

    def random(self, *shape, scale=0.02):
        return (self.rng.standard_normal(shape) * scale).astype(np.float32)

    def linear(self, x, n_in, n_out, bias=True):
        """x @ W (+ b) with W stored as uint8, the input quantized per call."""
        w = self.random(n_in, n_out)
        scale = np.float32(np.abs(w).max() / 127.0)
        wq = (np.round(w / scale) + 128).astype(np.uint8)
        xq, xs, xz = self.op("DynamicQuantizeLinear", [x], outputs=3)
        product = self.op("MatMulInteger", [xq, self.init(wq), xz, self.init(np.array(128, dtype=np.uint8))])
        y = self.op("Mul", [self.op("Cast", [product], to=TensorProto.FLOAT),
                            self.op("Mul", [xs, self.init(np.array(scale, dtype=np.float32))])])
        return self.op("Add", [y, self.init(np.zeros(n_out, dtype=np.float32))]) if bias else y

    def norm(self, x):
        return self.op("LayerNormalization", [x, self.init(np.ones(WIDTH, np.float32)),
                                              self.init(np.zeros(WIDTH, np.float32))], axis=-1)

    def gelu(self, x):
        # x * sigmoid(1.702 x)
        return self.op("Mul", [x, self.op("Sigmoid", [self.op("Mul", [x, self.const(1.702, np.float32)])])])

    def heads(self, x):
        """[1, n, 512] -> [1, 8, n, 64]"""
        return self.op("Transpose", [self.op("Reshape", [x, self.const([0, -1, HEADS, HEAD_DIM])])], perm=[0, 2, 1, 3])

    def merge(self, x):
        return self.op("Reshape", [self.op("Transpose", [x], perm=[0, 2, 1, 3]), self.const([0, -1, WIDTH])])

    def attend(self, q, k, v, mask=None):
        scores = self.op("Mul", [self.op("MatMul", [q, self.op("Transpose", [k], perm=[0, 1, 3, 2])]),
                                 self.const(HEAD_DIM ** -0.5, np.float32)])
        if mask is not None:
            scores = self.op("Add", [scores, mask])
        weights = self.op("Softmax", [scores], axis=-1)
        return self.op("MatMul", [weights, v]), weights

    def ffn(self, x):
        return self.linear(self.gelu(self.linear(x, WIDTH, FFN)), FFN, WIDTH)


def save(graph, inputs, outputs, path, name):
    model = helper.make_model(helper.make_graph(graph.nodes, name, inputs, outputs, graph.inits),
                              opset_imports=[helper.make_opsetid("", 17)])
    model.ir_version = 8
    os.makedirs(os.path.dirname(path), exist_ok=True)
    onnx.save(model, path)


def encoder(path):
    g = Graph(11, "e")
    x = g.op("Conv", ["input_features", g.init(g.random(WIDTH, 80, 3)), g.init(np.zeros(WIDTH, np.float32))],
             pads=[1, 1], kernel_shape=[3])
    x = g.gelu(x)
    x = g.op("Conv", [x, g.init(g.random(WIDTH, WIDTH, 3)), g.init(np.zeros(WIDTH, np.float32))],
             pads=[1, 1], strides=[2], kernel_shape=[3])
    x = g.op("Transpose", [g.gelu(x)], perm=[0, 2, 1])
    x = g.op("Add", [x, g.init(g.random(POSITIONS, WIDTH))])
    for _ in range(LAYERS):
        h = g.norm(x)
        out, _ = g.attend(g.heads(g.linear(h, WIDTH, WIDTH)), g.heads(g.linear(h, WIDTH, WIDTH, bias=False)),
                          g.heads(g.linear(h, WIDTH, WIDTH)))
        x = g.op("Add", [x, g.linear(g.merge(out), WIDTH, WIDTH)])
        x = g.op("Add", [x, g.ffn(g.norm(x))])
    g.nodes.append(helper.make_node("LayerNormalization", [x, g.init(np.ones(WIDTH, np.float32)),
                                                            g.init(np.zeros(WIDTH, np.float32))],
                                    ["last_hidden_state"], axis=-1))
    save(g, [helper.make_tensor_value_info("input_features", TensorProto.FLOAT, ["batch_size", 80, FRAMES])],
         [helper.make_tensor_value_info("last_hidden_state", TensorProto.FLOAT,
                                        ["batch_size", "encoder_sequence_length / 2", WIDTH])], path, "encoder")


def targets():
    text = [22637, 11, 421, 526, 4023, 30, 7968, 13, 1515, 1306]
    rows = [ES, TRANSCRIBE, TS0] + [text[i % len(text)] for i in range(58)] + [TS0 + 1400, EOT]
    return np.array(rows + [EOT] * (MAX_TARGET - len(rows)), dtype=np.int64)


def decoder(path):
    g = Graph(12, "d")
    value = helper.make_tensor_value_info
    kv = ["batch_size", HEADS, "past_decoder_sequence_length", HEAD_DIM]
    ekv = ["batch_size", HEADS, "encoder_sequence_length_out", HEAD_DIM]
    inputs = [value("input_ids", TensorProto.INT64, ["batch_size", "decoder_sequence_length"]),
              value("encoder_hidden_states", TensorProto.FLOAT, ["batch_size", "encoder_sequence_length / 2", WIDTH])]
    for i in range(LAYERS):
        inputs += [value(f"past_key_values.{i}.decoder.key", TensorProto.FLOAT, kv),
                   value(f"past_key_values.{i}.decoder.value", TensorProto.FLOAT, kv),
                   value(f"past_key_values.{i}.encoder.key", TensorProto.FLOAT, ekv),
                   value(f"past_key_values.{i}.encoder.value", TensorProto.FLOAT, ekv)]
    inputs.append(value("use_cache_branch", TensorProto.BOOL, [1]))

    past_len = g.op("Squeeze", [g.op("Gather", [g.op("Shape", ["past_key_values.0.decoder.key"]), g.const([2])]),
                                g.const([0])])
    dec_len = g.op("Squeeze", [g.op("Gather", [g.op("Shape", ["input_ids"]), g.const([1])]), g.const([0])])
    end = g.op("Add", [past_len, dec_len])
    positions = g.op("Range", [past_len, end, g.const(1)])
    embedding = g.random(VOCAB, WIDTH)
    x = g.op("Gather", [g.init(embedding), "input_ids"])
    x = g.op("Add", [x, g.op("Gather", [g.init(g.random(MAX_TARGET, WIDTH)), positions])])
    # Causal mask over [past + new] for the new rows.
    columns = g.op("Range", [g.const(0), end, g.const(1)])
    later = g.op("Greater", [g.op("Unsqueeze", [columns, g.const([0])]), g.op("Unsqueeze", [positions, g.const([1])])])
    mask = g.op("Where", [later, g.const(-1e9, np.float32), g.const(0.0, np.float32)])

    # The encoder's keys and values: projected on the first call, taken from
    # the past afterwards, as the merged export's If does.
    then_nodes, then_out, else_nodes, else_out = [], [], [], []
    branch = Graph(13, "b")
    for i in range(LAYERS):
        for part in ("key", "value"):
            then_nodes.append(helper.make_node("Identity", [f"past_key_values.{i}.encoder.{part}"], [f"enc{i}{part}_t"]))
            then_out.append(value(f"enc{i}{part}_t", TensorProto.FLOAT, None))
        for part in ("key", "value"):
            empty = f"empty{i}{part}"
            then_nodes.append(helper.make_node("Constant", [], [empty], value=numpy_helper.from_array(
                np.zeros((0, HEADS, 1, HEAD_DIM), np.float32), empty + "_v")))
            then_out.append(value(empty, TensorProto.FLOAT, None))
        before = len(branch.nodes)
        k = branch.heads(branch.linear("encoder_hidden_states", WIDTH, WIDTH, bias=False))
        v = branch.heads(branch.linear("encoder_hidden_states", WIDTH, WIDTH))
        branch.nodes.append(helper.make_node("Identity", [k], [f"enc{i}key_e"]))
        branch.nodes.append(helper.make_node("Identity", [v], [f"enc{i}value_e"]))
        branch.nodes.append(helper.make_node("Identity", [k], [f"enc{i}key_p"]))
        branch.nodes.append(helper.make_node("Identity", [v], [f"enc{i}value_p"]))
        else_out += [value(f"enc{i}key_e", TensorProto.FLOAT, None), value(f"enc{i}value_e", TensorProto.FLOAT, None),
                     value(f"enc{i}key_p", TensorProto.FLOAT, None), value(f"enc{i}value_p", TensorProto.FLOAT, None)]
    for init in branch.inits:
        g.inits.append(init)  # outer-scope weights the branch reads
    else_nodes = branch.nodes
    used, present_encoder = [], []
    for i in range(LAYERS):
        used += [f"enc{i}.key", f"enc{i}.value"]
        present_encoder += [f"present.{i}.encoder.key", f"present.{i}.encoder.value"]
    if_outputs = []
    for i in range(LAYERS):
        if_outputs += [used[2 * i], used[2 * i + 1], present_encoder[2 * i], present_encoder[2 * i + 1]]
    g.nodes.append(helper.make_node(
        "If", [g.op("Squeeze", ["use_cache_branch", g.const([0])])], if_outputs,
        then_branch=helper.make_graph(then_nodes, "with_past", [], then_out),
        else_branch=helper.make_graph(else_nodes, "no_past", [], else_out)))

    outputs = []
    for i in range(LAYERS):
        h = g.norm(x)
        q = g.heads(g.linear(h, WIDTH, WIDTH))
        k = g.op("Concat", [f"past_key_values.{i}.decoder.key", g.heads(g.linear(h, WIDTH, WIDTH, bias=False))], axis=2)
        v = g.op("Concat", [f"past_key_values.{i}.decoder.value", g.heads(g.linear(h, WIDTH, WIDTH))], axis=2)
        g.nodes.append(helper.make_node("Identity", [k], [f"present.{i}.decoder.key"]))
        g.nodes.append(helper.make_node("Identity", [v], [f"present.{i}.decoder.value"]))
        out, _ = g.attend(q, k, v, mask)
        x = g.op("Add", [x, g.linear(g.merge(out), WIDTH, WIDTH)])
        h = g.norm(x)
        out, weights = g.attend(g.heads(g.linear(h, WIDTH, WIDTH)), f"enc{i}.key", f"enc{i}.value")
        g.nodes.append(helper.make_node("Identity", [weights], [f"cross_attentions.{i}"]))
        x = g.op("Add", [x, g.linear(g.merge(out), WIDTH, WIDTH)])
        x = g.op("Add", [x, g.ffn(g.norm(x))])
        outputs += [value(f"present.{i}.decoder.key", TensorProto.FLOAT, kv),
                    value(f"present.{i}.decoder.value", TensorProto.FLOAT, kv),
                    value(f"present.{i}.encoder.key", TensorProto.FLOAT, ekv),
                    value(f"present.{i}.encoder.value", TensorProto.FLOAT, ekv),
                    value(f"cross_attentions.{i}", TensorProto.FLOAT,
                          ["batch_size", HEADS, "decoder_sequence_length", "encoder_sequence_length_out"])]
    logits = g.linear(g.norm(x), WIDTH, VOCAB, bias=False)
    bias = g.op("OneHot", [g.op("Gather", [g.init(targets()), positions]), g.const(VOCAB),
                           g.const([0.0, 1000.0], np.float32)], axis=-1)
    g.nodes.append(helper.make_node("Add", [logits, g.op("Unsqueeze", [bias, g.const([0])])], ["logits"]))
    outputs.insert(0, value("logits", TensorProto.FLOAT, ["batch_size", "decoder_sequence_length", VOCAB]))
    save(g, inputs, outputs, path, "decoder_merged")


def bench(out, model_folder):
    model_folder(out, ALIGNMENT_HEADS)
    encoder(os.path.join(out, "onnx", "encoder_model_quantized.onnx"))
    decoder(os.path.join(out, "onnx", "decoder_model_merged_quantized.onnx"))
