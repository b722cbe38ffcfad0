pragma Singleton
import QtQuick

// Every token of the dark theme: colours, gradients, type, sizes, shadows and
// motion. Views take their values from here and nowhere else.
QtObject {
    // Colours
    readonly property color bg: "#06080e"
    readonly property color bgViewer: "#000000"
    readonly property color surface: "#11141d"
    readonly property color surface2: "#1a1e2a"
    readonly property color surface3: "#252a38"
    readonly property color border: "#20263a"
    readonly property color borderInput: "#3a4360"
    readonly property color text: "#f2f5ff"
    readonly property color textMuted: "#8c95ad"
    readonly property color textDim: "#5c6680"
    readonly property color accent: "#2f6bff"
    readonly property color textOnAccent: "#ffffff"
    readonly property color accent2: "#22d3ff"
    readonly property color accentText: "#5b8cff"
    readonly property color accentSoft: "#292f6bff"
    readonly property color danger: "#ff5c6c"
    // Confirmations such as a saved video: the green of the audio waves.
    readonly property color success: "#3fe0b5"
    readonly property color clipVideo: "#1a2238"
    readonly property color clipAudio: "#0f5a4b"
    readonly property color clipAudioWave: "#3fe0b5"
    readonly property color clipText: "#5b3fd9"
    readonly property color clipOverlay: "#2a1f4a"
    readonly property color clipSubtitle: "#3b2f14"
    readonly property color clipLabel: "#ffffff"
    readonly property color select: "#ffffff"
    readonly property color playhead: "#ffffff"
    readonly property color focus: "#22d3ff"
    readonly property color scrim: "#99000000"

    // Type: the interface face and the monospaced face of timecodes.
    readonly property string face: "Archivo"
    readonly property string monoFace: "JetBrains Mono"
    readonly property font label: Qt.font({ family: face, weight: 600, pixelSize: 11,
                                            capitalization: Font.AllUppercase,
                                            letterSpacing: 11 * 0.06 })
    readonly property font xs: Qt.font({ family: face, weight: 500, pixelSize: 12 })
    readonly property font sm: Qt.font({ family: face, weight: 400, pixelSize: 14 })
    readonly property font base: Qt.font({ family: face, weight: 400, pixelSize: 16 })
    readonly property font lg: Qt.font({ family: face, weight: 700, pixelSize: 18 })
    readonly property font xl: Qt.font({ family: face, weight: 800, pixelSize: 26 })
    readonly property font display: Qt.font({ family: face, weight: 800, pixelSize: 34,
                                              letterSpacing: -34 * 0.02 })
    readonly property font timecode: Qt.font({ family: monoFace, weight: 500, pixelSize: 13 })
    // Line heights of the styles above, in pixels.
    readonly property var lineHeight: ({ label: 14, xs: 16, sm: 20, base: 24, lg: 24, xl: 30,
                                         display: 38, timecode: 16 })

    // Sizes
    readonly property var space: [0, 2, 4, 8, 12, 16, 24, 32, 48, 64]
    readonly property int radiusXs: 4
    readonly property int radiusSm: 8
    readonly property int radiusMd: 14
    readonly property int radiusLg: 20
    readonly property int radiusSheet: 18
    readonly property int radiusPill: 999
    readonly property int line: 1
    readonly property int lineThick: 2
    readonly property int topBarHeight: 52
    readonly property int toolBarHeight: 68
    readonly property int touchTarget: 44
    readonly property int contentMaxWidth: 1200

    // Shadows: offset down and blur reach.
    readonly property var shadowPop: ({ y: 18, blur: 48, color: "#99000000" })
    readonly property var shadowGlow: ({ y: 8, blur: 28, color: "#732f6bff" })

    // Motion; all of it stops when the user asks for reduced motion.
    property bool reducedMotion: false
    readonly property int motionFast: reducedMotion ? 0 : 90
    readonly property int motionBase: reducedMotion ? 0 : 180
    readonly property int motionSheet: reducedMotion ? 0 : 240
    // cubic-bezier(0.2, 0.8, 0.2, 1) as Qt's bezier curve: both control
    // points, then the end point.
    readonly property var easing: [0.2, 0.8, 0.2, 1, 1, 1]
}
