/*
 * Reads the sample directory of a RIFF "sfbk" sound font, and single samples from it on demand.
 * Open walks the chunks, notes where the 16-bit values lie and turns the header records into
 * m_samples, without loading the values themselves. Read later fetches one sample's values through
 * the stream that Open left open, so it depends on a successful Open and on the offset and count
 * stored there. StruckBars picks samples from the directory by name and type.
 */
#include "support/SoundFont.h"

#include <cstring>

namespace {

// Puts the little-endian bytes together one at a time, whatever the host's byte order: 44 AC 00 00
// (hex) gives 44100.
uint32_t U32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

uint16_t U16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

struct Chunk
{
    // The fifth byte stays zero, so the four-character id can be compared as a C string.
    char id[5] = {};
    // 64 bits wide, so that adding a 32-bit size from the file cannot wrap around.
    uint64_t offset = 0;  // of its data
    uint64_t size = 0;
};

// Reads the 8-byte head at `at` and leaves the data alone. `limit` is the end of the enclosing
// chunk or of the file; a head or data reaching beyond it gives false.
bool ReadChunk(std::ifstream& file, uint64_t at, uint64_t limit, Chunk& chunk)
{
    if (at + 8 > limit)
        return false;
    unsigned char head[8];
    // A failed earlier read leaves the stream's error state set, and seekg would then do nothing.
    file.clear();
    file.seekg(static_cast<std::streamoff>(at));
    if (!file.read(reinterpret_cast<char*>(head), 8))
        return false;
    std::memcpy(chunk.id, head, 4);
    chunk.offset = at + 8;
    chunk.size = U32(head + 4);
    return chunk.offset + chunk.size <= limit;
}

bool ReadTag(std::ifstream& file, uint64_t at, char tag[5])
{
    file.clear();
    file.seekg(static_cast<std::streamoff>(at));
    tag[4] = '\0';
    return static_cast<bool>(file.read(tag, 4));
}

// 20 bytes of name, five 32-bit numbers, two single bytes and two 16-bit numbers.
constexpr std::size_t kHeaderSize = 46;

}  // namespace

bool cSoundFont::Open(const std::string& path, std::string& message)
{
    m_path = path;
    // Dropping the old state lets one object open several files in turn. m_samples is filled in
    // the last step, so it stays empty when Open fails.
    m_samples.clear();
    m_valuesOffset = 0;
    m_valueCount = 0;
    m_file.close();
    m_file.open(path, std::ios::binary);
    if (!m_file) {
        message = path + ": cannot be opened";
        return false;
    }
    m_file.seekg(0, std::ios::end);
    const auto length = static_cast<uint64_t>(m_file.tellg());
    Chunk riff;
    char form[5];
    if (!ReadChunk(m_file, 0, length, riff) || std::strcmp(riff.id, "RIFF") != 0 || riff.size < 4 ||
        !ReadTag(m_file, riff.offset, form) || std::strcmp(form, "sfbk") != 0) {
        message = path + ": no RIFF sfbk file";
        return false;
    }
    const uint64_t riffEnd = riff.offset + riff.size;
    bool values = false;
    std::vector<unsigned char> headers;
    // The first 4 data bytes are the form tag; the chunks follow it.
    for (uint64_t at = riff.offset + 4; at + 8 <= riffEnd;) {
        Chunk list;
        char kind[5];
        if (!ReadChunk(m_file, at, riffEnd, list)) {
            message = path + ": a chunk runs past the end of the file";
            return false;
        }
        const uint64_t listEnd = list.offset + list.size;
        // Other chunks and lists are stepped over by their size, their contents unread.
        if (std::strcmp(list.id, "LIST") == 0 && list.size >= 4 && ReadTag(m_file, list.offset, kind) &&
            (std::strcmp(kind, "sdta") == 0 || std::strcmp(kind, "pdta") == 0)) {
            for (uint64_t sub = list.offset + 4; sub + 8 <= listEnd;) {
                Chunk chunk;
                if (!ReadChunk(m_file, sub, listEnd, chunk)) {
                    message = path + ": a chunk runs past the end of its list";
                    return false;
                }
                if (std::strcmp(chunk.id, "smpl") == 0) {
                    m_valuesOffset = chunk.offset;
                    // The chunk's size is in bytes, and a value takes two.
                    m_valueCount = chunk.size / 2;
                    values = true;
                } else if (std::strcmp(chunk.id, "shdr") == 0) {
                    // ReadChunk has already held this size against the end of the list, so a
                    // damaged size cannot ask for more memory than the file is long.
                    headers.resize(chunk.size);
                    m_file.clear();
                    m_file.seekg(static_cast<std::streamoff>(chunk.offset));
                    if (!m_file.read(reinterpret_cast<char*>(headers.data()), static_cast<std::streamsize>(chunk.size))) {
                        message = path + ": the sample headers cannot be read";
                        return false;
                    }
                }
                // RIFF pads chunks to an even length without counting the pad byte: data at 108
                // with size 7 ends at 115, and the next chunk starts at 116.
                sub = chunk.offset + chunk.size + (chunk.size & 1);
            }
        }
        at = listEnd + (list.size & 1);
    }
    if (!values || headers.size() < kHeaderSize) {
        message = path + ": no sample values or no sample headers";
        return false;
    }
    // The last header is the terminal "EOS" record.
    for (std::size_t k = 0; k + kHeaderSize <= headers.size(); k += kHeaderSize) {
        const unsigned char* r = headers.data() + k;
        cSample s;
        // A name that fills all 20 bytes has no terminating zero, hence the bounded length.
        s.name.assign(reinterpret_cast<const char*>(r), strnlen(reinterpret_cast<const char*>(r), 20));
        s.start = U32(r + 20);
        s.end = U32(r + 24);
        s.loopStart = U32(r + 28);
        s.loopEnd = U32(r + 32);
        s.rate = U32(r + 36);
        s.key = r[40];
        // A signed byte: FB (hex) is -5.
        s.correction = static_cast<int8_t>(r[41]);
        s.link = U16(r + 42);
        s.type = U16(r + 44);
        m_samples.push_back(s);
    }
    return true;
}

bool cSoundFont::Read(const cSample& sample, std::vector<int16_t>& values, std::string& message)
{
    values.clear();
    // `start` and `end` count values, not bytes, with `end` exclusive. Refusing an empty or
    // reversed range also keeps the subtraction below from wrapping.
    if (sample.start >= sample.end || sample.end > m_valueCount) {
        message = m_path + ": \"" + sample.name + "\" lies outside the sample values";
        return false;
    }
    const std::size_t count = sample.end - sample.start;
    std::vector<unsigned char> bytes(2 * count);
    m_file.clear();
    // The 64-bit factor matters: twice a 32-bit start could overflow 32 bits.
    m_file.seekg(static_cast<std::streamoff>(m_valuesOffset + 2ull * sample.start));
    if (!m_file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        message = m_path + ": \"" + sample.name + "\" cannot be read";
        return false;
    }
    values.resize(count);
    // The cast restores the sign: bytes 00 80 (hex) become -32768.
    for (std::size_t i = 0; i < count; ++i)
        values[i] = static_cast<int16_t>(U16(&bytes[2 * i]));
    return true;
}

std::vector<cSoundFont::cSample> cSoundFont::StruckBars() const
{
    const char* const kinds[] = {"Marimba", "Xylophone", "Glocken", "Tubular Bells"};
    std::vector<cSample> chosen;
    for (const cSample& s : m_samples) {
        // rfind from position 0 can match nowhere but at the start, so this tests for a prefix,
        // case included: "Glocken" also takes "Glockenspiel".
        bool struck = false;
        for (const char* kind : kinds)
            struck = struck || s.name.rfind(kind, 0) == 0;
        // The right half of a pair is the left one heard from elsewhere; ROM samples (bit 15)
        // have no values in the file.
        if (struck && (s.type == Mono || s.type == Left) && s.rate > 0)
            chosen.push_back(s);
    }
    return chosen;
}
