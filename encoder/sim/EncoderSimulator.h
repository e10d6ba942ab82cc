// A simulated USB card encoder bus for tests and demos.
//
// A process that links libEncodraSim.so (or preloads it) carries the symbol EncodraSimTransport;
// libEncodra.so then talks to the devices of this simulator instead of hidapi (see
// EncodraTransport.h). Tests set up the bus, call the Encodra exports and inspect what the devices
// received.
//
// Demos: with LD_PRELOAD of libEncodraSim.so and ENCODRA_SIM_DEMO=1 in the environment the bus
// starts with one encoder, authorised for register sector 4 and password "530617", carrying a
// card registered for that site (serial 12 34 56 78). Without that variable the bus starts empty.
//
// Simulated device semantics
// - The card on the field has a 4-byte serial and 16 sectors of three 16-byte data blocks, each
//   sector with one six-byte key (all 0xFF on a blank card).
// - MainCardReg(sector, password) turns a blank card into the site's master card for that register
//   sector and password. Site = (register sector, password). Needs no authorisation.
//   Errors: no card 1; check byte wrong or register sector outside 0..14: 10; card not blank 11.
// - MainCardCan turns a master card back into a blank card (no card 1, not a master card 12).
// - ReaderAuth authorises the encoder with the master card on the field and takes its site
//   (no card 1, not a master card 4). ReaderReAuth clears the authorisation (always 0).
//   Authorisation and site are lost on a power cycle.
// - CardRegister makes the blank card a registered card of the encoder's site; CardCancell makes a
//   registered card of that site blank again. Both: not authorised 13, no card 1; register on a card
//   that is not blank 11; cancel of a card that is not registered 12, of another site's card 4.
// - WriteRegCardBlock / ReadRegCardBlock / WriteRegCardSetion / ReadRegCardSetion address the
//   register sector (relative sector 0) and the sector after it (1) of a card registered for the
//   encoder's site. Not authorised 13, no card 1, card not registered for this site 4, relative
//   sector not 0/1 or block not 0..2: 10; write length not exactly 16 (block) or 48 (sector): 10.
// - The explicit-key commands (0x80..0x84) address absolute sectors 0..15 (blocks 0..2) and need no
//   authorisation. The given key must equal the sector's key, else 4; the registered sectors of a
//   registered card and the register sector of a master card carry a site key derived inside the
//   device, so no caller key opens them. `mode` and `option` are accepted and ignored. Write
//   lengths must be exactly 16 / 48 (else 10); SetCardSetionKey sets the sector's key to newKey.
// - Read commands answer their data bytes on status 0 and zeros otherwise.
// - An output report whose length is not the device's output report length is refused (the host's
//   write fails). Input reports are the device's input report length: byte 0 report ID 0, byte 1
//   the status, data from byte 2.
#ifndef ENCODER_SIM_ENCODER_SIMULATOR_H
#define ENCODER_SIM_ENCODER_SIMULATOR_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace encodra::sim {

inline constexpr std::uint16_t kEncoderVendorId = 0x04D8;
inline constexpr std::uint16_t kEncoderProductId = 0x003F;
inline constexpr int kCardSectors = 16;

using Serial = std::array<std::uint8_t, 4>;
using Key = std::array<std::uint8_t, 6>;
using Block = std::array<std::uint8_t, 16>;
using SectorData = std::array<std::uint8_t, 48>;
using Report = std::vector<std::uint8_t>;

// Six password characters as the host sends them (their character codes): "530617" -> 0x35 0x33 ...
// Characters beyond six are ignored, missing ones are 0.
Key passwordKey(std::string_view sixCharacters);

enum class CardState { Blank, Master, Registered };

// One contactless card as the simulated encoder sees it.
struct SimCard {
    Serial serial {};
    CardState state = CardState::Blank;
    int registerSector = -1; // master or registered card: the site's register sector
    Key password {}; // master or registered card: the site's password
    std::array<SectorData, kCardSectors> sectors {};
    std::array<Key, kCardSectors> keys {};

    static SimCard blank(Serial serial);
    static SimCard master(Serial serial, int registerSector, Key password);
    static SimCard registered(Serial serial, int registerSector, Key password);

    // Data of a registered sector: 0 = the register sector, 1 = the sector after it.
    SectorData &regSector(int relative);
    const SectorData &regSector(int relative) const;
    Block regBlock(int relative, int block) const;
};

enum class Fault {
    NoAnswer, // the command is carried out; its answer never comes
    LateAnswer, // carried out; the answer arrives just after the host's read gave up
    VeryLateAnswer, // carried out; the answer arrives during the next command, before its answer
    WriteFails, // the output report is refused: nothing is received or done
};

struct DeviceConfig {
    std::uint16_t vendorId = kEncoderVendorId;
    std::uint16_t productId = kEncoderProductId;
    std::uint16_t inputReportLength = 65; // both counting the report-ID byte
    std::uint16_t outputReportLength = 65;
};

class EncoderSimulator;
struct DeviceState;

// One simulated HID device on the bus. Only devices with the encoder's ids answer commands; others
// just exist (and refuse writes). References stay valid until EncoderSimulator::reset().
class SimDevice {
public:
    int id() const { return m_id; }
    std::string path() const;
    std::uint16_t vendorId() const;
    std::uint16_t productId() const;

    // Bus. Unplugging kills the channels open on the device (their writes and reads fail); after
    // plug() the device must be opened again. powerCycle() is unplug() + plug(): the encoder loses
    // its authorisation and any answer not yet read.
    void unplug();
    void plug();
    bool plugged() const;
    void powerCycle();
    int openChannels() const; // channels opened on the device and not yet closed

    // The card on the encoder's field.
    void placeCard(const SimCard &card);
    void removeCard();
    // The card leaves the field once the device has carried out `commands` more output reports
    // (a card lifted in the middle of an operation); a negative count cancels.
    void removeCardAfter(int commands);
    // The same, with `next` laid in its place (a card swapped by mistake); nullopt: lifted.
    void swapCardAfter(int commands, const std::optional<SimCard> &next);
    std::optional<SimCard> card() const;
    // The last card that left the field (lifted, swapped, or replaced by placeCard).
    std::optional<SimCard> removedCard() const;

    // Encoder authorisation. authorise() is a shortcut for ReaderAuth with that site's master card.
    bool authorised() const;
    void authorise(int registerSector, Key password);
    void deauthorise();

    // Faults and forced answers, each for the next `commands` output reports. injectStatus makes the
    // device answer `status` without carrying the command out. Queued in order of injection.
    void injectFault(Fault fault, int commands = 1);
    void injectStatus(std::uint8_t status, int commands = 1);
    void clearFaults();

    // Every output report the device received, as written (report-ID byte first).
    std::vector<Report> receivedReports() const;
    Report lastReport() const; // empty if none
    void clearReceivedReports();

private:
    friend class EncoderSimulator;
    SimDevice(EncoderSimulator *owner, int id)
        : m_owner(owner)
        , m_id(id)
    {
    }
    DeviceState &state() const;

    EncoderSimulator *m_owner;
    int m_id;
};

// The simulated bus. One per process (the transport the library finds is bound to it).
class EncoderSimulator {
public:
    static EncoderSimulator &instance();

    // Removes every device; channels the library still holds become dead (writes fail).
    void reset();
    // Plugs a new device in at the end of the enumeration order.
    SimDevice &addDevice(const DeviceConfig &config = {});
    std::size_t deviceCount() const;
    SimDevice &device(std::size_t index);

    ~EncoderSimulator();
    EncoderSimulator(const EncoderSimulator &) = delete;
    EncoderSimulator &operator=(const EncoderSimulator &) = delete;

private:
    EncoderSimulator();
    friend class SimDevice;
    friend struct SimTransportAccess;
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace encodra::sim

// The transport table libEncodra.so looks up at each search (see EncodraTransport.h).
extern "C" const struct EncodraTransport *EncodraSimTransport(void);

#endif
