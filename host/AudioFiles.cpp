/*
 * Reads whole audio files into memory and writes 32-bit float WAV files for the host.
 * readAudioFile checks the path step by step so each failure gets its own message, then lets the
 * basic registered formats decode the file. When no reader is found, containerOf inspects the
 * first twelve bytes to tell WAV or AIFF in an unread encoding from another known format or from a
 * file that is not audio. checkOutputFile checks a target before rendering, and writeWavFile
 * writes through a temporary file that replaces the target only after a full write.
 */
#include "AudioFiles.h"

#include <cstring>
#include <limits>

namespace
{
// Appended to every reader error, naming what the host can read.
const char* const readableFormats = "it reads WAV and AIFF";

/** The audio container a file's first bytes announce, or empty when they announce none we know. */
juce::String containerOf (const juce::File& file)
{
    juce::FileInputStream stream (file);
    if (! stream.openedOk())
        return {};

    // Zero-filled, and at() also checks the byte count, so a file shorter than a tag's end never
    // matches that tag.
    char head[12] = {};
    const auto size = stream.read (head, (int) sizeof (head));
    // True when the tag lies wholly within the bytes read and matches at offset: for a 10-byte
    // file, at (8, "WAVE") is false because 10 < 12.
    auto at = [&] (int offset, const char* tag)
    { return size >= offset + (int) std::strlen (tag) && std::memcmp (head + offset, tag, std::strlen (tag)) == 0; };

    // RIFF-style headers put the form type at byte 8, after a four-byte size.
    if ((at (0, "RIFF") || at (0, "RF64") || at (0, "BW64")) && at (8, "WAVE"))
        return "WAV";
    if (at (0, "FORM") && (at (8, "AIFF") || at (8, "AIFC")))
        return "AIFF";
    if (at (0, "fLaC"))
        return "FLAC";
    if (at (0, "OggS"))
        return "Ogg";
    // Either an ID3 tag, or an MPEG frame sync: a 0xff byte followed by a byte whose top three
    // bits are set.
    if (at (0, "ID3") || (size >= 2 && (unsigned char) head[0] == 0xff && ((unsigned char) head[1] & 0xe0) == 0xe0))
        return "MP3";
    // ISO media files carry "ftyp" at byte 4, after the box size.
    if (at (4, "ftyp"))
        return "MP4/M4A";
    if (at (0, "caff"))
        return "CAF";
    if (at (0, "wvpk"))
        return "WavPack";
    if (at (0, ".snd"))
        return "Sun AU";

    return {};
}
} // namespace

bool readAudioFile (const juce::File& file, AudioFileContents& contents, juce::String& error)
{
    const auto path = file.getFullPathName();

    if (file.isDirectory())
    {
        error = path + " is a folder, not an audio file";
        return false;
    }

    if (! file.existsAsFile())
    {
        error = "no such file: " + path;
        return false;
    }

    // Checked before any decoding, so an empty file gets its own message rather than the not-audio
    // one.
    if (file.getSize() == 0)
    {
        error = path + " is empty";
        return false;
    }

    // The stream lives only for this test and is used just to report why the file cannot be
    // opened.
    if (juce::FileInputStream stream (file); ! stream.openedOk())
    {
        error = "cannot open " + path + ": " + stream.getStatus().getErrorMessage();
        return false;
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
    {
        const auto container = containerOf (file);

        if (container == "WAV" || container == "AIFF")
            error = path + " is a " + container + " file in an encoding this host does not read (" + readableFormats
                    + " as integer PCM or 32-bit float)";
        else if (container.isNotEmpty())
            error = path + " is " + container + " audio, a format this host does not read (" + readableFormats + ")";
        else
            error = path + " is not an audio file (" + readableFormats + ")";

        return false;
    }

    // The buffer below takes int sizes, so longer files are refused before the casts; more than
    // 1024 channels are refused too.
    if (reader->lengthInSamples > std::numeric_limits<int>::max() || reader->numChannels > 1024)
    {
        error = path + " is too long to render in one piece";
        return false;
    }

    contents.sampleRate = reader->sampleRate;
    contents.audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);

    // Copies every sample from the start of the file into the buffer sized just above.
    if (! reader->read (&contents.audio, 0, (int) reader->lengthInSamples, 0, true, true))
    {
        error = "cannot read the samples of " + path;
        return false;
    }

    return true;
}

bool checkOutputFile (const juce::File& file, juce::String& error)
{
    // Checked first, so a wrong extension is reported before the folder checks.
    if (! file.hasFileExtension ("wav"))
    {
        error = "cannot write " + file.getFullPathName() + ": this host writes 32-bit float WAV only; give the output a .wav name";
        return false;
    }

    if (! file.getParentDirectory().isDirectory())
    {
        error = "cannot write " + file.getFullPathName() + ": no such folder " + file.getParentDirectory().getFullPathName();
        return false;
    }

    if (file.isDirectory())
    {
        error = "cannot write " + file.getFullPathName() + ": it is a folder";
        return false;
    }

    return true;
}

bool writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, juce::String& error)
{
    // Written beside the target and moved over it, so a failed write leaves no half file.
    const juce::TemporaryFile temporary (file);
    // The temporary file is named beside the target; a null stream means it could not be created.
    auto stream = temporary.getFile().createOutputStream();

    if (stream == nullptr)
    {
        error = "cannot write " + file.getFullPathName();
        return false;
    }

    juce::WavAudioFormat wav;
    // 32 bits per sample through the WAV writer gives float samples, with no metadata and quality
    // option 0.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), 32, {}, 0));

    if (writer == nullptr)
    {
        error = "cannot write " + file.getFullPathName() + " as WAV";
        return false;
    }

    stream.release(); // the writer owns the stream now
    const auto written = writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    // Destroying the writer finishes the file and closes the stream before the temporary file is
    // moved over the target.
    writer.reset();

    if (! written || ! temporary.overwriteTargetFileWithTemporary())
    {
        error = "cannot write " + file.getFullPathName();
        return false;
    }

    return true;
}
