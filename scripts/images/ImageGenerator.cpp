// Draws the program's embedded images into Resources/: plain glyphs, each written as an SVG
// document; the PNG images are those documents rendered at their pixel size.
//   cmake --build build --target velunor_image_generator
//   build/velunor_image_generator Resources
// The list of files and its order are the ones in cmake/VelunorImages.cmake.
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    // These hex strings go unchanged into fill and stroke attributes. An empty string takes the
    // place of a colour where none is wanted: the shape helpers below turn an empty fill into
    // "none" and leave out an empty stroke.
    const juce::String green ("#99eb3f"), blue ("#379bc0"), pink ("#ff097a"), orange ("#fca525"),
                       grey ("#b2b2b2"), white ("#ffffff"), black ("#000000"), dark ("#3b3b3b"), sky ("#29aae1");

    // Two decimals, then the zeros at the end, then the point. The two trims must stay separate
    // and in this order: 40 becomes "40.00", "40." and "40", while a single trim of both
    // characters would go on to "4". 10.5 gives "10.5" and 0 gives "0".
    juce::String num (float v)  { return juce::String (v, 2).trimCharactersAtEnd ("0").trimCharactersAtEnd ("."); }

    // The viewBox repeats the width and height, so one unit in the body is one pixel of the
    // nominal size and the helpers can be given plain pixel coordinates. The closing tag follows
    // the body directly, which works because each shape helper ends its element with a newline.
    juce::String document (int w, int h, const juce::String& body)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + juce::String (w) + "\" height=\"" + juce::String (h)
             + "\" viewBox=\"0 0 " + juce::String (w) + " " + juce::String (h) + "\">\n" + body + "</svg>\n";
    }

    // After the fill come the corner radius, the stroke colour and the stroke width; the width is
    // ignored when there is no stroke colour. A stroke lies half on each side of the edge, so rect
    // (8, 8, 84, 84, {}, 10, grey, 6) is an outline whose outer edge runs from 5 to 95.
    juce::String rect (float x, float y, float w, float h, const juce::String& fill, float r = 0, const juce::String& stroke = {}, float sw = 0)
    {
        // The parentheses round the conditionals are needed, since + binds tighter than ?: and
        // would otherwise pull the text before it into the condition.
        return "  <rect x=\"" + num (x) + "\" y=\"" + num (y) + "\" width=\"" + num (w) + "\" height=\"" + num (h) + "\" rx=\"" + num (r)
             + "\" fill=\"" + (fill.isEmpty() ? "none" : fill) + "\""
             + (stroke.isNotEmpty() ? " stroke=\"" + stroke + "\" stroke-width=\"" + num (sw) + "\"" : juce::String())
             + "/>\n";
    }

    // Follows the fill and stroke rules of rect. A ring is an empty fill with a stroke centred on
    // the radius: radius 40 with width 8 covers 36 to 44 from the centre.
    juce::String circle (float cx, float cy, float r, const juce::String& fill, const juce::String& stroke = {}, float sw = 0)
    {
        return "  <circle cx=\"" + num (cx) + "\" cy=\"" + num (cy) + "\" r=\"" + num (r) + "\" fill=\"" + (fill.isEmpty() ? "none" : fill) + "\""
             + (stroke.isNotEmpty() ? " stroke=\"" + stroke + "\" stroke-width=\"" + num (sw) + "\"" : juce::String()) + "/>\n";
    }

    // The path data goes in as given, in document units and without passing through num. The round
    // caps reach half the stroke width past each end, so a line that starts at x = 8 with width 8
    // begins to show at x = 4; leave room for that near the border.
    juce::String path (const juce::String& d, const juce::String& fill, const juce::String& stroke = {}, float sw = 0)
    {
        return "  <path d=\"" + d + "\" fill=\"" + (fill.isEmpty() ? "none" : fill) + "\""
             + (stroke.isNotEmpty() ? " stroke=\"" + stroke + "\" stroke-width=\"" + num (sw) + "\" stroke-linecap=\"round\" stroke-linejoin=\"round\"" : juce::String())
             + "/>\n";
    }

    // x is the middle of the text but y is its baseline, so callers pass a y below the visual
    // centre, such as 62 in a square of 100. The text is put in unescaped and must not contain &
    // or <. The font is named, not embedded, so the look depends on the fonts found where the
    // picture is rendered.
    juce::String text (float x, float y, float size, const juce::String& t, const juce::String& fill)
    {
        return "  <text x=\"" + num (x) + "\" y=\"" + num (y) + "\" font-family=\"DejaVu Sans\" font-weight=\"bold\" font-size=\"" + num (size)
             + "\" text-anchor=\"middle\" fill=\"" + fill + "\">" + t + "</text>\n";
    }

    // s is the length of both bars and t their thickness. With (50, 50, 76, 16) the flat bar
    // covers x 12 to 88 and y 42 to 58, and the upright one is the same with the axes swapped.
    juce::String plus (float cx, float cy, float s, float t, const juce::String& fill)
    {
        return rect (cx - s / 2, cy - t / 2, s, t, fill) + rect (cx - t / 2, cy - s / 2, t, s, fill);
    }

    // s is the side of the square whose corners the two strokes join, not the full extent: the
    // round caps add half of sw on each side. With s = 64 and sw = 12 round 50, the ends lie at 18
    // and 82 and the ink reaches 12 and 88.
    juce::String cross (float cx, float cy, float s, const juce::String& colour, float sw)
    {
        const auto h = s / 2;
        return path ("M" + num (cx - h) + " " + num (cy - h) + " L" + num (cx + h) + " " + num (cy + h)
                   + " M" + num (cx + h) + " " + num (cy - h) + " L" + num (cx - h) + " " + num (cy + h), {}, colour, sw);
    }

    // Builds the outline as one closed polygon round the centre. The hub is a black disc painted
    // on top, not a hole, so it stays black on whatever background the image is shown.
    juce::String cog (float cx, float cy, float outer, float inner, int teeth, const juce::String& fill)
    {
        juce::String d;
        // Four points make one tooth: two on the outer radius for its top, two on the inner one
        // for the gap. Eight teeth give 32 points, 11.25 degrees apart.
        const int steps = teeth * 4;

        for (int i = 0; i < steps; ++i)
        {
            // Angle 0 points right, and because y grows downwards the points run clockwise on
            // screen. For centre 50 and outer radius 44 the first point is (94, 50).
            const auto angle = juce::MathConstants<float>::twoPi * (float) i / (float) steps;
            const auto r = (i % 4) < 2 ? outer : inner;
            d << (i == 0 ? "M" : " L") << num (cx + r * std::cos (angle)) << " " << num (cy + r * std::sin (angle));
        }

        return path (d + " Z", fill) + circle (cx, cy, inner * 0.45f, black);
    }

    // The shape ends at x = 55, which leaves the right side free for what the callers add there:
    // sound waves for the unmuted symbol, a cross for the muted one.
    juce::String speaker (const juce::String& fill)
    {
        return path ("M15 38 L32 38 L55 18 L55 82 L32 62 L15 62 Z", fill);
    }

    juce::String midiPlug (const juce::String& colour)
    {
        juce::String s = circle (50, 50, 40, {}, colour, 8);
        for (int i = 0; i < 5; ++i)
        {
            // Angles from pi to two pi give sines of zero or less, so the five pins form the upper
            // half of a circle round (50, 54): the first is at (28, 54), the third at (50, 32) and
            // the last at (72, 54).
            const auto a = juce::MathConstants<float>::pi * (1.0f + (float) i / 4.0f);
            s << circle (50 + 22 * std::cos (a), 54 + 22 * std::sin (a), 5, colour);
        }
        return s + rect (44, 74, 12, 8, colour);
    }

    // Three letters or more get the smaller size so that they fit the 84 wide plate: "OSC" is set
    // at 28, "AU" at 36. The letters are white, so the colour passed in has to contrast with
    // white.
    juce::String badge (const juce::String& letters, const juce::String& colour)
    {
        return rect (8, 8, 84, 84, colour, 14) + text (50, 62, letters.length() > 2 ? 28.0f : 36.0f, letters, white);
    }

    // The two black bars on the triangle form an exclamation mark, the long one from y 34 to 66
    // and the dot from 72 to 82.
    juce::String triangle (const juce::String& colour)
    {
        return path ("M50 8 L94 88 L6 88 Z", colour) + rect (45, 34, 10, 32, black) + rect (45, 72, 10, 10, black);
    }

    // Despite its name this draws a filled disc, with the white letter on top of it.
    juce::String ringSymbol (const juce::String& letter, const juce::String& colour)
    {
        return circle (50, 50, 44, colour) + text (50, 70, 56, letter, white);
    }

    // The arc flags "1 0" choose the long way round, anticlockwise from the upper left under the
    // bottom to the upper right. That leaves the gap at the top where the upright bar stands;
    // changing either flag alone moves the arc off that shape.
    juce::String power (const juce::String& colour)
    {
        return path ("M30 28 A32 32 0 1 0 70 28", {}, colour, 10) + path ("M50 12 L50 50", {}, colour, 10);
    }

    // The flat bar is drawn in both cases and is the minus sign; the upright bar turns it into a
    // plus. Both are centred on the lens at (42, 42), so they must move together with the circle.
    juce::String magnifier (bool withPlus)
    {
        auto s = circle (42, 42, 28, {}, white, 8) + path ("M62 62 L88 88", {}, white, 12);
        s << rect (28, 38, 28, 8, white);
        if (withPlus)
            s << rect (38, 28, 8, 28, white);
        return s;
    }

    // The filled strip takes x 8 to 32 of the frame. The letters are centred at 62, the middle of
    // what remains up to 92, not at the middle of the picture.
    juce::String panel (const juce::String& letters)
    {
        return rect (8, 14, 84, 72, {}, 6, grey, 6) + rect (8, 14, 24, 72, grey, 4) + text (62, 62, 28, letters, white);
    }

    // The lids are quadratic curves, which reach only halfway to their control points: with
    // controls at y 6 and 94 the eye spans y 28 to 72. The closed state is the same eye with a
    // slash painted last, so that it lies on top.
    juce::String eye (bool open)
    {
        auto s = path ("M6 50 Q50 6 94 50 Q50 94 6 50 Z", {}, white, 7) + circle (50, 50, 14, white);
        if (! open)
            s << path ("M14 86 L86 14", {}, pink, 8);
        return s;
    }

    // The arc runs clockwise from the right, through the bottom and left, to the upper right,
    // about 300 degrees round (50, 50). The filled arrowhead is placed over its end and points
    // right, so a change to the arc's end point must move the triangle too.
    juce::String circularArrow (const juce::String& colour)
    {
        return path ("M78 50 A28 28 0 1 1 64 26", {}, colour, 9) + path ("M56 10 L78 24 L56 38 Z", colour);
    }

    /** The SVG picture of a file, by the file's name without extension. */
    juce::String svgBody (const juce::String& name, int& w, int& h)
    {
        // The size goes back through the references, and most pictures use this default square. A
        // branch with another size must set both values before it returns, since the caller builds
        // the document from them.
        w = 100; h = 100;

        // A prefix test, so a new plug-in format needs only a name in the list in main: what
        // follows the prefix becomes the label, as "VST3" from "PlugFormatVST3". The frame at 1
        // with a stroke of 2 fills the 78 by 36 area exactly.
        if (name.startsWith ("PlugFormat"))
        {
            w = 78; h = 36;
            const auto label = name.fromFirstOccurrenceOf ("PlugFormat", false, false);
            return rect (1, 1, 76, 34, dark, 6, grey, 2) + text (39, 26, 20, label, white);
        }

        // These two are drawn on a 13 by 13 grid, so their coordinates do not follow the 100 unit
        // square of the other pictures.
        if (name == "DockPanelDown")       { w = h = 13; return path ("M1 3 L12 3 L6.5 11 Z", grey); }
        if (name == "DockPanelRolledUp")   { w = h = 13; return path ("M3 1 L11 6.5 L3 12 Z", grey); }

        // CueExpand and CueExpanded share the prefix but are arrows with their own branches
        // further down, so they skip the badge table. A cue name absent from the table falls
        // through the later tests to the "?" badge.
        if (name.startsWith ("Cue") && ! name.startsWith ("CueExpand"))
        {
            // Names are compared whole, so the order of the rows does not matter. A new cue badge
            // needs a row here and its name in the list in main. Letters need not be unique: the
            // audio stop and state actions both show "ST".
            const std::pair<const char*, const char*> cues[] {
                { "CueAudioCue", "AU" }, { "CueAudioStopAction", "ST" }, { "CueCommentAction", "TX" }, { "CueControllerAction", "CM" },
                { "CueCueAction", "CL" }, { "CueGainAction", "dB" }, { "CueGenericSymbol", "Q" }, { "CueGlobalSnapshotAction", "GS" },
                { "CueGroup", "GR" }, { "CueMidiMuteAction", "MM" }, { "CueMidiPatchAction", "MP" }, { "CueMidiSendAction", "MS" },
                { "CueOSCsend", "OSC" }, { "CuePluginSnapshotAction", "PS" }, { "CueRouteAction", "RT" }, { "CueStateAction", "ST" },
                { "CueTempoAction", "BPM" }, { "CueViewSetAction", "VS" }, { "CueWorkSpaceChange", "WS" } };
            for (auto& [cue, letters] : cues)
                if (name == cue)
                    return badge (letters, blue);
        }

        if (name == "AddChainIcon")         return rect (6, 40, 22, 20, grey, 3) + rect (34, 40, 22, 20, grey, 3) + plus (78, 50, 30, 8, green);
        if (name == "AddPlugIcon")          return rect (8, 8, 84, 84, {}, 10, grey, 6) + plus (50, 50, 50, 12, green);
        if (name == "AudioMuteOffSymbol")   return speaker (white) + path ("M66 34 Q78 50 66 66 M76 24 Q94 50 76 76", {}, white, 6);
        if (name == "AudioMuteOnSymbol")    return speaker (pink) + cross (78, 50, 26, pink, 8);
        if (name == "BusWarning")           return triangle (orange);
        if (name == "BypassOffSymbol")      return power (grey);
        if (name == "BypassOnSymbol")       return power (orange);
        // Elements are painted in the order they are written. The arrow comes after the frame so
        // that it crosses the frame's left edge at x = 52 and ends inside at 62; ChainOutput does
        // the same on the right edge.
        if (name == "ChainInput")           return rect (52, 20, 40, 60, {}, 6, grey, 6) + path ("M8 50 L62 50 M48 36 L62 50 L48 64", {}, green, 8);
        if (name == "ChainOutput")          return rect (8, 20, 40, 60, {}, 6, grey, 6) + path ("M38 50 L92 50 M78 36 L92 50 L78 64", {}, green, 8);
        if (name == "ChannelChangeIcon")    return path ("M10 30 L80 30 M68 18 L80 30 L68 42 M90 70 L20 70 M32 58 L20 70 L32 82", {}, white, 7);
        if (name == "CloseXBlack")          return cross (50, 50, 64, black, 12);
        if (name == "CloseXWhite")          return cross (50, 50, 64, white, 12);
        if (name == "Companion")
        {
            juce::String s;
            // Squares of 24 at steps of 30 begin at 8, 38 and 68 and end at 92, which leaves a
            // border of 8 on all sides. The parity of row plus column gives a chequered pattern
            // with sky in the corners and the centre.
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    s << rect (8.0f + 30.0f * (float) c, 8.0f + 30.0f * (float) r, 24, 24, (r + c) % 2 == 0 ? sky : grey, 4);
            return s;
        }
        if (name == "CueExpand")            return path ("M30 15 L80 50 L30 85 Z", white);
        if (name == "CueExpanded")          return path ("M15 30 L85 30 L50 80 Z", white);
        if (name == "DelaySymbol")          return circle (50, 50, 40, {}, white, 7) + path ("M50 22 L50 50 L70 62", {}, white, 7);
        if (name == "DeleteIcon")           return rect (20, 18, 60, 8, white) + rect (40, 8, 20, 10, white) + path ("M26 30 L74 30 L68 92 L32 92 Z", white);
        if (name == "DockAreaContract")     return path ("M60 15 L25 50 L60 85", {}, grey, 10) + rect (78, 10, 8, 80, grey);
        if (name == "DockAreaExpand")       return path ("M40 15 L75 50 L40 85", {}, grey, 10) + rect (14, 10, 8, 80, grey);
        // The filled square is written second so that it covers the corner of the outlined one
        // behind it.
        if (name == "Duplicate")            return rect (8, 8, 56, 56, {}, 6, grey, 6) + rect (36, 36, 56, 56, grey, 6);
        if (name == "EthernetSymbol")       return rect (14, 24, 72, 56, {}, 6, white, 6) + rect (30, 40, 40, 24, white) + rect (40, 64, 20, 10, white);
        if (name == "ExpandDown")           return path ("M15 35 L50 70 L85 35", {}, white, 10);
        if (name == "EyeOff")               return eye (false);
        if (name == "EyeOn")                return eye (true);
        if (name == "FadeSymbol")           return path ("M8 88 L92 12 L92 88 Z", sky);
        if (name == "Filter")               return path ("M8 12 L92 12 L58 52 L58 88 L42 80 L42 52 Z", white);
        if (name == "Folder")               return path ("M6 20 L38 20 L46 30 L94 30 L94 84 L6 84 Z", orange);
        if (name == "HC_Button")            return rect (14, 14, 72, 72, sky, 12) + rect (26, 26, 48, 48, white, 8);
        if (name == "HC_Fader")             return rect (46, 6, 8, 88, grey) + rect (28, 52, 44, 20, white, 3);
        if (name == "HC_Knob")              return circle (50, 50, 40, grey) + path ("M50 50 L50 14", {}, black, 8);
        if (name == "HC_MapButton")         return rect (8, 8, 84, 84, {}, 10, sky, 7) + path ("M28 50 L72 50 M58 36 L72 50 L58 64", {}, white, 8);
        if (name == "HC_QuickAssign")       return path ("M58 4 L20 56 L46 56 L38 96 L80 40 L54 40 Z", orange);
        if (name == "InformationSymbol")    return ringSymbol ("i", blue);
        if (name == "QuestionSymbol")       return ringSymbol ("?", blue);
        if (name == "WarningSymbol")        return triangle (orange);
        if (name == "InputSymbol")          return path ("M8 50 L70 50 M52 30 L72 50 L52 70", {}, green, 10) + rect (82, 10, 10, 80, white);
        if (name == "OutputSymbol")         return rect (8, 10, 10, 80, white) + path ("M28 50 L88 50 M70 30 L90 50 L70 70", {}, pink, 10);
        if (name == "IOConfigIcon")
        {
            juce::String s;
            // Sixteen dots with centres at 17, 39, 61 and 83 and a radius of 7, so the grid spans
            // 10 to 90. The green diagonal marks each row joined to the column of the same number.
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    s << circle (17.0f + 22.0f * (float) c, 17.0f + 22.0f * (float) r, 7, r == c ? green : grey);
            return s;
        }
        if (name == "Isolate")              return circle (50, 50, 40, {}, orange, 8) + rect (44, 26, 12, 48, orange);
        // Both states come from one loop so that their bars coincide and only the colours change
        // between the two images. Bar 0 is the top one, pink when lit; the fifth starts at 78 and
        // ends at 90.
        if (name == "LedMeterOff" || name == "LedMeterOn")
        {
            juce::String s;
            for (int i = 0; i < 5; ++i)
                s << rect (20, 10.0f + 17.0f * (float) i, 60, 12, name == "LedMeterOn" ? (i == 0 ? pink : green) : dark, 2);
            return s;
        }
        if (name == "LoadIcon")             return path ("M10 60 L10 90 L90 90 L90 60", {}, white, 8) + path ("M50 70 L50 12 M30 32 L50 12 L70 32", {}, white, 8);
        if (name == "MarkerEnd")            return rect (72, 8, 8, 84, pink) + path ("M72 10 L28 28 L72 46 Z", pink);
        if (name == "MarkerPlay")           return rect (20, 8, 8, 84, green) + path ("M28 10 L80 28 L28 46 Z", green);
        if (name == "MarkerStart")          return rect (20, 8, 8, 84, sky) + path ("M28 10 L72 28 L28 46 Z", sky);
        if (name == "MCUicon")              return badge ("MCU", dark);
        if (name == "MidiMuteOn")           return midiPlug (pink) + cross (50, 50, 70, pink, 8);
        if (name == "MidiSymbol-Black")     return midiPlug (black);
        if (name == "MidiSymbol-Blue")      return midiPlug (blue);
        if (name == "OptionsWheel")         return cog (50, 50, 44, 32, 8, grey);
        if (name == "SmallCogWheel")        return cog (50, 50, 40, 28, 6, white);
        if (name == "OSCtrigger")           return badge ("OSC", orange);
        if (name == "PanelAudioRouting")    return panel ("AR");
        if (name == "PanelControllers")     return panel ("CT");
        if (name == "PanelCueLists")        return panel ("CL");
        if (name == "PanelFactoryPreset")   return panel ("FP");
        if (name == "PanelGlobalSnapshot")  return panel ("GS");
        if (name == "PanelLibrary")         return panel ("LB");
        if (name == "PanelNavigator")       return panel ("NV");
        if (name == "PanelPluginSnapshots") return panel ("PS");
        if (name == "PanelTransport")       return panel ("TR");
        if (name == "PanelWorkspace")       return panel ("WS");
        if (name == "PlusSymbolBlack")      return plus (50, 50, 76, 16, black);
        if (name == "PlusSymbolGreen")      return plus (50, 50, 76, 16, green);
        if (name == "PowerSymbol")          return power (green);
        if (name == "RecallIcon")           return circularArrow (green);
        if (name == "RenameIcon" || name == "RenameIconWhite")
        {
            const auto c = name == "RenameIcon" ? black : white;
            return path ("M20 80 L24 62 L68 18 L82 32 L38 76 Z", c) + rect (14, 88, 72, 5, c);
        }
        if (name == "RoundAddButton")       return circle (50, 50, 44, green) + plus (50, 50, 52, 12, white);
        if (name == "Save")                 return rect (10, 10, 80, 80, sky, 6) + rect (26, 10, 48, 28, white) + rect (24, 56, 52, 34, white);
        if (name == "SoloPFL")              return badge ("PFL", "#ffd673");
        if (name == "TransportMidiClock")   return circle (50, 50, 40, {}, white, 7) + path ("M50 22 L50 50 L72 50", {}, white, 7) + circle (50, 50, 6, sky);
        if (name == "TransportPauseButton") return rect (22, 16, 20, 68, white) + rect (58, 16, 20, 68, white);
        if (name == "TransportPlay")        return path ("M24 12 L84 50 L24 88 Z", green);
        if (name == "TransportReturnZero")  return rect (16, 16, 12, 68, white) + path ("M84 12 L30 50 L84 88 Z", white);
        if (name == "TransportTempoTapDown")return circle (50, 50, 40, sky);
        if (name == "TransportTempoTapUp")  return circle (50, 50, 40, {}, sky, 8);
        if (name == "TransposeIcon")        return path ("M30 88 L30 14 M14 30 L30 14 L46 30 M70 12 L70 86 M54 70 L70 86 L86 70", {}, white, 8);
        if (name == "UpdateIcon")           return circularArrow (sky);
        if (name == "WaitSymbol")           return path ("M20 8 L80 8 L52 50 L80 92 L20 92 L48 50 Z", {}, white, 7);
        if (name == "ZoomMinus")            return magnifier (false);
        if (name == "ZoomPlus")             return magnifier (true);
        if (name == "TimeCodeSymbol")       return rect (6, 22, 88, 56, {}, 8, green, 6) + text (50, 62, 30, "TC", green);

        // Reached only when no test above matched. The placeholder is a valid picture, so main
        // writes it and does not count a failure; this message is the sign that a listed name has
        // no drawing.
        std::cerr << "no picture for " << name << "\n";
        return badge ("?", pink);
    }

    /** The SVG picture of a PNG file, drawn at its pixel size. */
    juce::String pngBody (const juce::String& name, int w, int h)
    {
        // Only the splash and the placeholder use these. The other pictures have coordinates
        // written for the size listed in main, so a change of size there also needs the drawing to
        // be adapted.
        const auto fw = (float) w, fh = (float) h;

        // The strip at the bottom is measured from the height: for 467 it starts at y 347, and the
        // small text with its baseline at 400 sits inside it. The circles and both texts are
        // centred on 350, half of the width 700.
        if (name == "Splash")
            return rect (0, 0, fw, fh, "#151515") + rect (0, fh - 120, fw, 120, dark)
                 + circle (300, 150, 30, sky) + circle (350, 150, 30, "#f300ff") + circle (400, 150, 30, green)
                 + text (350, 280, 72, "Velunor 2", white) + text (350, 400, 22, "live-performance audio host", grey);
        // A radius of 10 round 10.5 leaves half a unit free on each side of the 21 unit square.
        // Light and normal differ only in the disc's colour, so the shape does not shift when one
        // image replaces the other.
        if (name == "AddPlusButtonLight")      return circle (10.5f, 10.5f, 10, green) + plus (10.5f, 10.5f, 12, 3, white);
        if (name == "AddPlusButtonNormal")     return circle (10.5f, 10.5f, 10, "#5a5a62") + plus (10.5f, 10.5f, 12, 3, white);
        // This bar is the same rectangle that plus (10.5, 10.5, 12, 3) uses for its flat half,
        // which keeps the minus buttons in line with the plus buttons.
        if (name == "RemoveMinusButtonLight")  return circle (10.5f, 10.5f, 10, pink) + rect (4.5f, 9, 12, 3, white);
        if (name == "RemoveMinusButtonNormal") return circle (10.5f, 10.5f, 10, "#5a5a62") + rect (4.5f, 9, 12, 3, white);
        // With the edge at 0.5 a stroke of 1 covers whole units, so the frame fills 0 to 31 by 0
        // to 29, the size listed for this image.
        if (name == "AddViewSetButton")        return rect (0.5f, 0.5f, 30, 28, dark, 3, grey, 1) + plus (15.5f, 14.5f, 15, 3, green);
        if (name == "Icon")                    return rect (0, 0, 140, 140, "#151515", 24) + circle (40, 70, 18, sky) + circle (70, 70, 18, "#f300ff") + circle (100, 70, 18, green);
        if (name == "List-Folder-Closed")      return path ("M0.5 1.5 L5 1.5 L6.5 3 L13.5 3 L13.5 11.5 L0.5 11.5 Z", orange);
        // The darker back of the folder is drawn first and the front flap covers its lower part.
        if (name == "List-Folder-Open")        return path ("M0.5 1.5 L5 1.5 L6.5 3 L11.5 3 L11.5 5 L3 5 L0.5 11.5 Z", "#c98419") + path ("M3 5.5 L13.5 5.5 L11 11.5 L0.5 11.5 Z", orange);
        if (name == "TableCheckMark")          return path ("M1.5 7 L5 10.5 L11.5 2.5", {}, green, 2.2f);
        if (name == "WindowBtnClose")          return circle (8, 7, 6.5f, pink) + cross (8, 7, 5, white, 1.5f);
        if (name == "WindowBtnMinimize")       return circle (8, 7, 6.5f, orange) + rect (4.5f, 6.25f, 7, 1.5f, white);
        if (name == "WindowBtnMaximize")       return circle (8, 7, 6.5f, green) + rect (5, 4, 6, 6, {}, 0, white, 1.3f);
        if (name == "WindowBtnFullScreen")     return circle (8, 7, 6.5f, sky) + path ("M4.5 6 L4.5 3.5 L7 3.5 M9 10.5 L11.5 10.5 L11.5 8", {}, white, 1.3f);
        if (name == "IconButtonBack")          return rect (1, 1, 40, 40, "#5a5a62", 6, black, 1);
        if (name == "IconButtonBackGreen")     return rect (1, 1, 40, 40, green, 6, black, 1);
        if (name == "IconButtonBackRed")       return rect (1, 1, 40, 40, pink, 6, black, 1);
        // There is an SVG of the same name with its own drawing in svgBody. The two files differ
        // only by extension, and a change to one does not reach the other.
        if (name == "InputSymbol")             return path ("M4 25 L46 25 M34 12 L48 25 L34 38", {}, green, 6) + rect (56, 4, 8, 42, white);
        if (name == "SearchIcon")              return circle (28, 28, 20, {}, white, 6) + path ("M42 42 L64 64", {}, white, 9);

        // As in svgBody, the placeholder counts as a written image, here a pink block of the
        // requested size.
        std::cerr << "no picture for " << name << "\n";
        return rect (0, 0, fw, fh, pink);
    }

    // The check comes before the write, so a document that cannot be parsed leaves an existing
    // file as it was and returns false, which main counts.
    bool writeSvg (const juce::File& file, const juce::String& svg)
    {
        // A parse check keeps every file loadable by juce::Drawable.
        if (juce::Drawable::createFromImageData (svg.toRawUTF8(), svg.getNumBytesAsUTF8()) == nullptr)
        {
            std::cerr << "unreadable picture " << file.getFileName() << "\n";
            return false;
        }

        // The two false arguments select UTF-8 without a byte order mark, and the explicit newline
        // gives the same line endings on every platform, so the files do not change with the
        // machine that generates them.
        return file.replaceWithText (svg, false, false, "\n");
    }

    // Parses the document into a drawable, renders it into an image in memory and encodes that.
    // Parsing is done first, so a failure there returns before the old file is deleted.
    bool writePng (const juce::File& file, const juce::String& svg, int w, int h)
    {
        auto drawable = juce::Drawable::createFromImageData (svg.toRawUTF8(), svg.getNumBytesAsUTF8());
        if (drawable == nullptr)
            return false;

        // The last argument clears the image to transparent, so whatever the drawing leaves
        // uncovered stays see-through in the PNG.
        juce::Image image (juce::Image::ARGB, w, h, true);
        {
            // The inner scope ends the graphics context before the image is encoded, so that
            // drawing a native context may still hold back has reached the pixels.
            juce::Graphics g (image);
            drawable->drawWithin (g, { 0.0f, 0.0f, (float) w, (float) h }, juce::RectanglePlacement::stretchToFit, 1.0f);
        }

        // A FileOutputStream on an existing file starts at its end. Without the delete, the new
        // PNG would be appended to the old one and readers would still find the old picture first.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        return out.openedOk() && png.writeImageToStream (image, out);
    }
}

// Writes the PNG list and then the SVG list, and carries on after a failure so that one run
// reports on all images. Exit code 0 means every write succeeded, 1 that at least one failed, 2 a
// wrong call. A new image needs a name in a list here and a branch in pngBody or svgBody.
int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: velunor_image_generator <Resources folder>\n";
        return 2;
    }

    // Must come before the first drawable and live until the end: drawables are JUCE components,
    // and they and the fonts rely on the library being set up.
    juce::ScopedJuceInitialiser_GUI juce;
    // getChildFile takes an absolute path as it is, so the argument may be absolute or relative to
    // the working directory.
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    // The result is not looked at here: if the folder cannot be made, the writes below fail and
    // are counted.
    folder.createDirectory();

    // Name without extension, width, height. The size is used both for the document and for the
    // pixel image, so the two agree.
    const std::tuple<const char*, int, int> pngs[] {
        { "Splash", 700, 467 }, { "AddPlusButtonLight", 21, 21 }, { "AddPlusButtonNormal", 21, 21 }, { "AddViewSetButton", 31, 29 },
        { "Icon", 140, 140 }, { "List-Folder-Closed", 14, 12 }, { "List-Folder-Open", 14, 12 }, { "RemoveMinusButtonLight", 21, 21 },
        { "RemoveMinusButtonNormal", 21, 21 }, { "TableCheckMark", 13, 13 }, { "WindowBtnClose", 16, 14 },
        { "WindowBtnFullScreen", 16, 14 }, { "WindowBtnMinimize", 16, 14 }, { "WindowBtnMaximize", 16, 14 },
        { "IconButtonBack", 42, 42 }, { "IconButtonBackGreen", 42, 42 }, { "IconButtonBackRed", 42, 42 },
        { "InputSymbol", 68, 50 }, { "SearchIcon", 69, 69 } };

    int failures = 0;

    for (auto& [name, w, h] : pngs)
        if (! writePng (folder.getChildFile (juce::String (name) + ".png"), document (w, h, pngBody (name, w, h)), w, h))
            ++failures;

    // Names only, since svgBody supplies the size of each picture.
    const char* svgs[] {
        "AddChainIcon", "AddPlugIcon", "AudioMuteOffSymbol", "AudioMuteOnSymbol", "BusWarning", "BypassOffSymbol", "BypassOnSymbol",
        "ChainInput", "ChainOutput", "ChannelChangeIcon", "CloseXBlack", "CloseXWhite", "Companion", "CueAudioCue", "CueAudioStopAction",
        "CueCommentAction", "CueControllerAction", "CueCueAction", "CueExpand", "CueExpanded", "CueGainAction", "CueGenericSymbol",
        "CueGlobalSnapshotAction", "CueGroup", "CueMidiMuteAction", "CueMidiPatchAction", "CueMidiSendAction", "CueOSCsend",
        "CuePluginSnapshotAction", "CueRouteAction", "CueStateAction", "CueTempoAction", "CueViewSetAction", "CueWorkSpaceChange",
        "DelaySymbol", "DeleteIcon", "DockAreaContract", "DockAreaExpand", "DockPanelDown", "DockPanelRolledUp", "Duplicate",
        "EthernetSymbol", "ExpandDown", "EyeOff", "EyeOn", "FadeSymbol", "Filter", "Folder", "HC_Button", "HC_Fader", "HC_Knob",
        "HC_MapButton", "HC_QuickAssign", "InformationSymbol", "InputSymbol", "IOConfigIcon", "Isolate", "LedMeterOff", "LedMeterOn",
        "LoadIcon", "MarkerEnd", "MarkerPlay", "MarkerStart", "MCUicon", "MidiMuteOn", "MidiSymbol-Black", "MidiSymbol-Blue",
        "OptionsWheel", "OSCtrigger", "OutputSymbol", "PanelAudioRouting", "PanelControllers", "PanelCueLists", "PanelFactoryPreset",
        "PanelGlobalSnapshot", "PanelLibrary", "PanelNavigator", "PanelPluginSnapshots", "PanelTransport", "PanelWorkspace",
        "PlugFormatAU", "PlugFormatVST2", "PlugFormatVST3", "PlusSymbolBlack", "PlusSymbolGreen", "PowerSymbol", "QuestionSymbol",
        "RecallIcon", "RenameIcon", "RenameIconWhite", "RoundAddButton", "Save", "SmallCogWheel", "SoloPFL", "TransportMidiClock",
        "TransportPauseButton", "TransportPlay", "TransportReturnZero", "TransportTempoTapDown", "TransportTempoTapUp", "TransposeIcon",
        "UpdateIcon", "WaitSymbol", "WarningSymbol", "ZoomMinus", "ZoomPlus", "TimeCodeSymbol" };

    for (auto* name : svgs)
    {
        int w = 0, h = 0;
        // This has to be a statement of its own. The order in which arguments are evaluated is not
        // fixed, so with the call nested inside document (w, h, ...) the size could be read while
        // it is still 0.
        const auto body = svgBody (name, w, h);
        if (! writeSvg (folder.getChildFile (juce::String (name) + ".svg"), document (w, h, body)))
            ++failures;
    }

    std::cout << (std::size (pngs) + std::size (svgs)) << " images written to " << folder.getFullPathName() << "\n";
    // The count printed above is the length of the two lists; success or failure is told by this
    // exit code, which lets a build step stop.
    return failures == 0 ? 0 : 1;
}
