/*
 * Simulates a bus of USB HID card encoders behind the same EncodraTransport table as the hidapi
 * transport. The singleton EncoderSimulator owns the SimDevice front objects and one DeviceState
 * per device id, all guarded by one mutex. Tests steer devices through SimDevice, while the
 * library calls SimTransportAccess, which maps opaque channel handles to live devices. Each
 * written output report is logged, consumes at most one queued fault, is interpreted by execute,
 * may lift or swap the card, and becomes an input report that readNow hands out, possibly held
 * back. Unplugging bumps a device's generation, so channels opened earlier go dead.
 */
#include "EncoderSimulator.h"

#include "../EncodraTransport.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>

namespace encodra::sim {

namespace {

// Status bytes carried at byte 1 of every input report.
constexpr std::uint8_t kOk = 0;
constexpr std::uint8_t kNoCard = 1;
constexpr std::uint8_t kKeyFailed = 4;
constexpr std::uint8_t kParameterError = 10;
constexpr std::uint8_t kRegistrationError = 11;
constexpr std::uint8_t kCancellationError = 12;
constexpr std::uint8_t kNotAuthorised = 13;

// Every sector of a blank card carries this key.
constexpr Key kBlankKey = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// The key the device puts on a site's sectors; the host never sees it.
Key siteKey(int registerSector, const Key &password)
{
    Key key {};
    // Byte i is the password byte XOR (0x5A + 17*i + sector), truncated to 8 bits. For example,
    // sector 4 and i = 1 give the mask 0x5A + 0x11 + 4 = 0x6F, so the same password yields
    // different keys for different register sectors.
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = std::uint8_t(password[i] ^ (0x5A + 17 * i + std::size_t(registerSector)));
    return key;
}

// When forcedStatus is set, the device answers status without executing the command and fault is
// ignored. Otherwise fault decides what happens to the command.
struct QueuedFault {
    bool forcedStatus = false;
    Fault fault = Fault::NoAnswer;
    std::uint8_t status = 0;
};

// The data bytes reach the input report only when status is kOk.
struct Answer {
    std::uint8_t status = kOk;
    std::vector<std::uint8_t> data;
};

} // namespace

// State of one simulated device, owned by Impl::states under its id. Every caller in this file
// reaches it while holding Impl::mutex.
struct DeviceState {
    int id = 0;
    DeviceConfig config;
    bool plugged = true;
    std::uint64_t generation = 1; // bumped by every unplug; channels of older generations are dead
    std::optional<SimCard> card;
    // ReaderAuth or authorise() sets these three fields together; losePower clears them.
    bool authorised = false;
    int siteSector = -1;
    Key sitePassword {};
    std::deque<Report> answers; // ready for the host to read
    std::optional<Report> late; // enters `answers` when a host read next finds nothing
    std::optional<Report> veryLate; // enters `answers` with the next output report
    // Each accepted output report pops at most one entry from the front.
    std::deque<QueuedFault> faults;
    int liftAfter = -1; // output reports until the card leaves the field; -1: stays
    std::optional<SimCard> swapIn; // laid in its place when it leaves
    std::optional<SimCard> removed; // the last card that left the field
    // Every output report that got past validation, including faulted ones, except those refused
    // by WriteFails.
    std::vector<Report> received;

    // write refuses every report sent to any other vendor or product id.
    bool isEncoder() const
    {
        return config.vendorId == kEncoderVendorId && config.productId == kEncoderProductId;
    }
    // For example, id 3 gives "sim:3". open matches this string exactly.
    std::string path() const { return "sim:" + std::to_string(id); }
    // Clears authorisation, site and every pending answer. It keeps the card, the queued faults
    // and the received log.
    void losePower()
    {
        authorised = false;
        siteSector = -1;
        sitePassword = {};
        answers.clear();
        late.reset();
        veryLate.reset();
    }
};

// The target of one opaque handle. The generation is captured at open and compared by liveDevice.
struct Channel {
    int deviceId = 0;
    std::uint64_t generation = 0;
};

// devices keeps the enumeration order, and states is keyed by device id. nextChannel starts at 1,
// so no handle equals a null pointer, which open returns on failure. reset never rewinds either
// counter, so ids and handles are never reused.
struct EncoderSimulator::Impl {
    mutable std::mutex mutex;
    std::vector<std::unique_ptr<SimDevice>> devices;
    std::map<int, std::unique_ptr<DeviceState>> states;
    std::map<std::uintptr_t, Channel> channels;
    int nextDeviceId = 1;
    std::uintptr_t nextChannel = 1;

    // Yields null for an unknown handle, a removed or unplugged device, or a channel opened before
    // the latest unplug. For example, open at generation 1, then unplug (2) and plug: the channel
    // stays dead.
    DeviceState *liveDevice(void *handle)
    {
        const auto channel = channels.find(reinterpret_cast<std::uintptr_t>(handle));
        if (channel == channels.end())
            return nullptr;
        const auto state = states.find(channel->second.deviceId);
        if (state == states.end() || !state->second->plugged
            || state->second->generation != channel->second.generation)
            return nullptr;
        return state->second.get();
    }
};

// ---- cards ----

Key passwordKey(std::string_view sixCharacters)
{
    Key key {};
    // Stops at six bytes or at the end of the text; bytes not filled stay 0.
    for (std::size_t i = 0; i < key.size() && i < sixCharacters.size(); ++i)
        key[i] = std::uint8_t(sixCharacters[i]);
    return key;
}

SimCard SimCard::blank(Serial serial)
{
    // Data sectors stay zero-initialised, and the state stays Blank.
    SimCard card;
    card.serial = serial;
    card.keys.fill(kBlankKey);
    return card;
}

SimCard SimCard::master(Serial serial, int registerSector, Key password)
{
    // Built from blank(), so every data sector is wiped. Only the register sector gets the site
    // key, and at() throws if the sector is outside 0..15.
    SimCard card = blank(serial);
    card.state = CardState::Master;
    card.registerSector = registerSector;
    card.password = password;
    card.keys.at(std::size_t(registerSector)) = siteKey(registerSector, password);
    return card;
}

SimCard SimCard::registered(Serial serial, int registerSector, Key password)
{
    SimCard card = master(serial, registerSector, password);
    card.state = CardState::Registered;
    // The register sector and the one after it carry the site key. at() throws for sector 15,
    // which is why MainCardReg accepts only 0..14.
    card.keys.at(std::size_t(registerSector) + 1) = siteKey(registerSector, password);
    return card;
}

SectorData &SimCard::regSector(int relative)
{
    // The absolute index is registerSector + relative. at() throws std::out_of_range when that
    // falls outside 0..15, e.g. -1 on a blank card.
    return sectors.at(std::size_t(registerSector + relative));
}

const SectorData &SimCard::regSector(int relative) const
{
    return sectors.at(std::size_t(registerSector + relative));
}

Block SimCard::regBlock(int relative, int block) const
{
    Block out {};
    // Blocks 0, 1 and 2 start at byte offsets 0, 16 and 32 of the sector.
    std::memcpy(out.data(), regSector(relative).data() + 16 * std::size_t(block), out.size());
    return out;
}

// ---- the device's command interpreter ----

namespace {

// Byte 0 of a report is the report ID and byte 1 the command code. Reads past the end yield 0, so
// a short report decodes as zero fields rather than failing. It holds a reference, so the report
// must outlive it.
class Command {
public:
    explicit Command(const Report &report)
        : m_report(report)
    {
    }
    std::uint8_t at(std::size_t index) const { return index < m_report.size() ? m_report[index] : 0; }
    Key key(std::size_t from) const
    {
        Key key {};
        for (std::size_t i = 0; i < key.size(); ++i)
            key[i] = at(from + i);
        return key;
    }
    void copy(std::size_t from, std::uint8_t *to, std::size_t count) const
    {
        for (std::size_t i = 0; i < count; ++i)
            to[i] = at(from + i);
    }

private:
    const Report &m_report;
};

bool registeredForSite(const DeviceState &device)
{
    // The card must be present, because it is dereferenced unchecked. The card's site must match
    // the encoder's site in both sector and password.
    const SimCard &card = *device.card;
    return card.state == CardState::Registered && card.registerSector == device.siteSector
        && card.password == device.sitePassword;
}

// Status of the checks every registered-sector command makes.
std::uint8_t checkRegistered(const DeviceState &device, int relative, int block)
{
    // This order decides which status wins when several checks fail. relative and block come from
    // single bytes (0..255), so only upper bounds need checking.
    if (!device.authorised)
        return kNotAuthorised;
    if (!device.card)
        return kNoCard;
    if (!registeredForSite(device))
        return kKeyFailed;
    if (relative > 1 || block > 2)
        return kParameterError;
    return kOk;
}

std::uint8_t checkExplicit(const DeviceState &device, int sector, int block, const Key &key)
{
    // No authorisation is involved. The card comes first, then the range, then the key.
    if (!device.card)
        return kNoCard;
    if (sector >= kCardSectors || block > 2)
        return kParameterError;
    if (device.card->keys[std::size_t(sector)] != key)
        return kKeyFailed;
    return kOk;
}

Answer withData(const std::uint8_t *data, std::size_t count)
{
    return Answer {kOk, std::vector<std::uint8_t>(data, data + count)};
}

// Dispatches on byte 1 and mutates the device or card in place. Explicit-key commands put the key
// at bytes 3..8, the sector at byte 9, the block at byte 10, then the length and the data.
Answer execute(DeviceState &device, const Report &report)
{
    const Command command(report);
    const auto code = command.at(1);
    std::optional<SimCard> &card = device.card;
    switch (code) {
    case 0x60: // ReadCardSNR
        if (!card)
            return {kNoCard, {}};
        return withData(card->serial.data(), card->serial.size());
    case 0x61: { // MainCardReg
        if (!card)
            return {kNoCard, {}};
        std::uint8_t check = 0;
        // The check byte is the XOR of bytes 2..16. For example, if all of them are 0 except
        // sector 4 at byte 4, byte 17 must be 0x04.
        for (std::size_t i = 2; i <= 16; ++i)
            check ^= command.at(i);
        const int sector = command.at(4);
        // Rejecting sectors above 14 keeps sector + 1 inside the card for registered cards.
        if (check != command.at(17) || sector > kCardSectors - 2)
            return {kParameterError, {}};
        if (card->state != CardState::Blank)
            return {kRegistrationError, {}};
        // Rebuilding the card through master() also wipes its data sectors.
        card = SimCard::master(card->serial, sector, command.key(5));
        return {};
    }
    case 0x62: // MainCardCan
        if (!card)
            return {kNoCard, {}};
        if (card->state != CardState::Master)
            return {kCancellationError, {}};
        card = SimCard::blank(card->serial);
        return {};
    case 0x63: // ReaderAuth
        if (!card)
            return {kNoCard, {}};
        if (card->state != CardState::Master)
            return {kKeyFailed, {}};
        device.authorised = true;
        // The site is taken from the master card; authorise() sets the same fields without a card.
        device.siteSector = card->registerSector;
        device.sitePassword = card->password;
        return {};
    case 0x64: // ReaderReAuth
        // Only the flag clears. The old site stays stored but goes unused until the next
        // ReaderAuth.
        device.authorised = false;
        return {};
    case 0x67: // CardRegister
        if (!device.authorised)
            return {kNotAuthorised, {}};
        if (!card)
            return {kNoCard, {}};
        if (card->state != CardState::Blank)
            return {kRegistrationError, {}};
        // Built from blank(), so the data sectors start zeroed.
        card = SimCard::registered(card->serial, device.siteSector, device.sitePassword);
        return {};
    case 0x68: // CardCancell
        if (!device.authorised)
            return {kNotAuthorised, {}};
        if (!card)
            return {kNoCard, {}};
        if (card->state != CardState::Registered)
            return {kCancellationError, {}};
        if (!registeredForSite(device))
            return {kKeyFailed, {}};
        card = SimCard::blank(card->serial);
        return {};
    case 0x69: { // WriteRegCardBlock
        const int relative = command.at(2);
        const int block = command.at(3);
        if (const auto status = checkRegistered(device, relative, block))
            return {status, {}};
        if (command.at(4) != 16)
            return {kParameterError, {}};
        // With block 0..2, the 16 bytes land at offset 0, 16 or 32.
        command.copy(5, card->regSector(relative).data() + 16 * block, 16);
        return {};
    }
    case 0x6A: { // ReadRegCardBlock
        const int relative = command.at(2);
        const int block = command.at(3);
        if (const auto status = checkRegistered(device, relative, block))
            return {status, {}};
        return withData(card->regSector(relative).data() + 16 * block, 16);
    }
    case 0x6B: { // WriteRegCardSetion
        const int relative = command.at(2);
        if (const auto status = checkRegistered(device, relative, 0))
            return {status, {}};
        if (command.at(3) != 48)
            return {kParameterError, {}};
        command.copy(4, card->regSector(relative).data(), 48);
        return {};
    }
    case 0x6C: { // ReadRegCardSetion
        const int relative = command.at(2);
        if (const auto status = checkRegistered(device, relative, 0))
            return {status, {}};
        return withData(card->regSector(relative).data(), 48);
    }
    case 0x80: { // WriteCardBlock
        const int sector = command.at(9);
        const int block = command.at(10);
        if (const auto status = checkExplicit(device, sector, block, command.key(3)))
            return {status, {}};
        if (command.at(11) != 16)
            return {kParameterError, {}};
        command.copy(12, card->sectors[std::size_t(sector)].data() + 16 * block, 16);
        return {};
    }
    case 0x81: { // ReadCardBlock
        const int sector = command.at(9);
        const int block = command.at(10);
        if (const auto status = checkExplicit(device, sector, block, command.key(3)))
            return {status, {}};
        return withData(card->sectors[std::size_t(sector)].data() + 16 * block, 16);
    }
    case 0x82: { // WriteCardSetion
        const int sector = command.at(9);
        if (const auto status = checkExplicit(device, sector, 0, command.key(3)))
            return {status, {}};
        if (command.at(10) != 48)
            return {kParameterError, {}};
        command.copy(11, card->sectors[std::size_t(sector)].data(), 48);
        return {};
    }
    case 0x83: { // ReadCardSetion
        const int sector = command.at(9);
        if (const auto status = checkExplicit(device, sector, 0, command.key(3)))
            return {status, {}};
        return withData(card->sectors[std::size_t(sector)].data(), 48);
    }
    case 0x84: { // SetCardSetionKey
        const int sector = command.at(9);
        if (const auto status = checkExplicit(device, sector, 0, command.key(3)))
            return {status, {}};
        // The new key is taken from bytes 11..16. From now on the old key no longer opens this
        // sector.
        card->keys[std::size_t(sector)] = command.key(11);
        return {};
    }
    default:
        // Any unknown command code answers status 10.
        return {kParameterError, {}};
    }
}

Report inputReport(const DeviceState &device, const Answer &answer)
{
    // Built with at least 2 bytes so byte 1 can hold the status, then resized to the configured
    // length. With length 65 and a 4-byte serial, bytes 2..5 hold the serial and the rest stay 0.
    // With length 1, only the report ID survives.
    Report report(std::max<std::size_t>(device.config.inputReportLength, 2), 0);
    report[1] = answer.status;
    if (answer.status == kOk) {
        const std::size_t room = report.size() - 2;
        // Data beyond the room is dropped; a 48-byte sector needs a length of at least 50.
        std::copy_n(answer.data.begin(), std::min(room, answer.data.size()), report.begin() + 2);
    }
    report.resize(device.config.inputReportLength);
    return report;
}

} // namespace

// ---- the transport the library finds ----

struct SimTransportAccess {
    // Goes through instance(), so the first transport call constructs the singleton, including the
    // demo setup.
    static EncoderSimulator::Impl &impl() { return *EncoderSimulator::instance().m_impl; }

    static void enumerate(void *context, EncodraVisitFn visit)
    {
        struct Entry {
            std::uint16_t vendorId;
            std::uint16_t productId;
            std::string path;
        };
        // The snapshot is taken under the lock, and visit runs after it is released. visit may
        // then call back into open without deadlocking on the non-recursive mutex. Copying the
        // paths keeps each c_str() valid during its visit.
        std::vector<Entry> present;
        {
            const std::lock_guard lock(impl().mutex);
            for (const auto &device : impl().devices) {
                const DeviceState &state = *impl().states.at(device->id());
                if (state.plugged)
                    present.push_back({state.config.vendorId, state.config.productId, state.path()});
            }
        }
        for (const Entry &entry : present) {
            const EncodraDeviceInfo info {entry.vendorId, entry.productId, entry.path.c_str()};
            if (visit(context, &info) != 0)
                break;
        }
    }

    static void *open(const char *path)
    {
        if (path == nullptr)
            return nullptr;
        const std::lock_guard lock(impl().mutex);
        // Each call creates a new handle, even for the same device. Devices are searched in id
        // order.
        for (const auto &[id, state] : impl().states) {
            if (state->plugged && state->path() == path) {
                const std::uintptr_t handle = impl().nextChannel++;
                impl().channels[handle] = Channel {id, state->generation};
                return reinterpret_cast<void *>(handle);
            }
        }
        return nullptr;
    }

    static void reportLengths(void *handle, unsigned short *input, unsigned short *output)
    {
        const std::lock_guard lock(impl().mutex);
        // A dead handle reports 0 for both lengths.
        const DeviceState *device = impl().liveDevice(handle);
        *input = device ? device->config.inputReportLength : 0;
        *output = device ? device->config.outputReportLength : 0;
    }

    static int write(void *handle, const unsigned char *report, size_t length)
    {
        const std::lock_guard lock(impl().mutex);
        DeviceState *device = impl().liveDevice(handle);
        // The length must equal outputReportLength exactly; for example, 64 bytes to a 65-byte
        // device fails.
        if (device == nullptr || !device->isEncoder() || report == nullptr
            || length != device->config.outputReportLength)
            return -1;
        QueuedFault fault;
        bool faulted = false;
        if (!device->faults.empty()) {
            fault = device->faults.front();
            device->faults.pop_front();
            faulted = true;
        }
        // WriteFails consumes its queued entry and returns before logging, so the device neither
        // records nor executes the report.
        if (faulted && !fault.forcedStatus && fault.fault == Fault::WriteFails)
            return -1;

        Report received(report, report + length);
        device->received.push_back(received);
        // The held answer goes ahead of this command's answer, so the host reads the earlier one
        // first.
        if (device->veryLate) {
            device->answers.push_back(std::move(*device->veryLate));
            device->veryLate.reset();
        }
        const Answer answer
            = faulted && fault.forcedStatus ? Answer {fault.status, {}} : execute(*device, received);
        // The countdown runs after execute, so the command that reaches zero still sees the old
        // card. With liftAfter 2, the second write runs, then the card leaves.
        if (device->liftAfter > 0 && --device->liftAfter == 0) {
            device->removed = device->card;
            device->card = device->swapIn;
            device->swapIn.reset();
            device->liftAfter = -1;
        }
        Report input = inputReport(*device, answer);
        // A NoAnswer fault matches none of these branches, so its answer is dropped.
        if (!faulted || fault.forcedStatus)
            device->answers.push_back(std::move(input));
        else if (fault.fault == Fault::LateAnswer)
            device->late = std::move(input);
        else if (fault.fault == Fault::VeryLateAnswer)
            device->veryLate = std::move(input);
        // On success the whole length counts as written.
        return int(length);
    }

    static int readNow(void *handle, unsigned char *report, size_t length)
    {
        const std::lock_guard lock(impl().mutex);
        DeviceState *device = impl().liveDevice(handle);
        if (device == nullptr || report == nullptr)
            return -1;
        // A late answer is promoted here, but this read still returns 0, so only the host's next
        // read gets it.
        if (device->answers.empty()) {
            if (device->late) {
                device->answers.push_back(std::move(*device->late));
                device->late.reset();
            }
            return 0;
        }
        const Report answer = std::move(device->answers.front());
        device->answers.pop_front();
        // Bytes beyond the caller's length are lost along with the answer.
        const std::size_t count = std::min(length, answer.size());
        std::memcpy(report, answer.data(), count);
        return int(count);
    }

    static void close(void *handle)
    {
        const std::lock_guard lock(impl().mutex);
        // Only the handle mapping goes; an unknown handle is a no-op, and dead channels close the
        // same way.
        impl().channels.erase(reinterpret_cast<std::uintptr_t>(handle));
    }
};

namespace {

// A positional initialiser, so the order must match the EncodraTransport members.
const EncodraTransport kSimTransport = {
    ENCODRA_TRANSPORT_VERSION,         SimTransportAccess::enumerate, SimTransportAccess::open,
    SimTransportAccess::reportLengths, SimTransportAccess::write,     SimTransportAccess::readNow,
    SimTransportAccess::close,
};

} // namespace

// ---- the bus ----

EncoderSimulator::EncoderSimulator()
    : m_impl(std::make_unique<Impl>())
{
    const char *demo = std::getenv("ENCODRA_SIM_DEMO");
    if (demo != nullptr && std::string_view(demo) == "1") {
        SimDevice &encoder = addDevice();
        encoder.authorise(4, passwordKey("530617"));
        encoder.placeCard(SimCard::registered({0x12, 0x34, 0x56, 0x78}, 4, passwordKey("530617")));
    }
}

EncoderSimulator::~EncoderSimulator() = default;

EncoderSimulator &EncoderSimulator::instance()
{
    // A function-local static is constructed once, thread-safely, on first use.
    static EncoderSimulator simulator;
    return simulator;
}

void EncoderSimulator::reset()
{
    const std::lock_guard lock(m_impl->mutex);
    // The SimDevice objects are destroyed here, so references handed out earlier dangle.
    m_impl->devices.clear();
    m_impl->states.clear();
    m_impl->channels.clear();
}

SimDevice &EncoderSimulator::addDevice(const DeviceConfig &config)
{
    const std::lock_guard lock(m_impl->mutex);
    const int id = m_impl->nextDeviceId++;
    auto state = std::make_unique<DeviceState>();
    state->id = id;
    state->config = config;
    // The state is stored before the SimDevice exists, so state() resolves at once. The unique_ptr
    // keeps the returned reference stable when the vector grows.
    m_impl->states[id] = std::move(state);
    m_impl->devices.push_back(std::unique_ptr<SimDevice>(new SimDevice(this, id)));
    return *m_impl->devices.back();
}

std::size_t EncoderSimulator::deviceCount() const
{
    const std::lock_guard lock(m_impl->mutex);
    return m_impl->devices.size();
}

SimDevice &EncoderSimulator::device(std::size_t index)
{
    const std::lock_guard lock(m_impl->mutex);
    // at() throws for an index past the end. The reference outlives the lock.
    return *m_impl->devices.at(index);
}

// ---- one device ----

DeviceState &SimDevice::state() const
{
    // Takes no lock itself; each caller holds SIM_LOCK. at() throws once reset has removed the id.
    return *m_owner->m_impl->states.at(m_id);
}

#define SIM_LOCK const std::lock_guard lock(m_owner->m_impl->mutex)

std::string SimDevice::path() const
{
    SIM_LOCK;
    return state().path();
}

std::uint16_t SimDevice::vendorId() const
{
    SIM_LOCK;
    return state().config.vendorId;
}

std::uint16_t SimDevice::productId() const
{
    SIM_LOCK;
    return state().config.productId;
}

void SimDevice::unplug()
{
    SIM_LOCK;
    DeviceState &device = state();
    // Only a real plugged-to-unplugged transition bumps the generation.
    if (!device.plugged)
        return;
    device.plugged = false;
    ++device.generation;
    device.losePower();
}

void SimDevice::plug()
{
    SIM_LOCK;
    // The generation is not restored, so channels from before the unplug stay dead.
    state().plugged = true;
}

bool SimDevice::plugged() const
{
    SIM_LOCK;
    return state().plugged;
}

void SimDevice::powerCycle()
{
    // The two steps take the lock separately, so another thread's transport call can run between
    // them.
    unplug();
    plug();
}

int SimDevice::openChannels() const
{
    SIM_LOCK;
    // Also counts dead channels from before an unplug, because they stay mapped until closed.
    return int(std::count_if(m_owner->m_impl->channels.begin(), m_owner->m_impl->channels.end(),
                             [this](const auto &entry) { return entry.second.deviceId == m_id; }));
}

void SimDevice::placeCard(const SimCard &card)
{
    SIM_LOCK;
    // Any pending lift countdown is left as it was.
    if (state().card)
        state().removed = state().card;
    state().card = card;
}

void SimDevice::removeCard()
{
    SIM_LOCK;
    if (state().card)
        state().removed = state().card;
    state().card.reset();
}

void SimDevice::removeCardAfter(int commands)
{
    swapCardAfter(commands, std::nullopt);
}

void SimDevice::swapCardAfter(int commands, const std::optional<SimCard> &next)
{
    SIM_LOCK;
    DeviceState &s = state();
    // A positive count arms the countdown; a negative one clears both the countdown and swapIn. A
    // count of 0 swaps at once: with a card present and next given, removed becomes the current
    // card and next takes its place.
    s.swapIn = commands >= 0 ? next : std::nullopt;
    s.liftAfter = commands > 0 ? commands : -1;
    if (commands == 0) {
        s.removed = s.card;
        s.card = s.swapIn;
        s.swapIn.reset();
    }
}

std::optional<SimCard> SimDevice::removedCard() const
{
    SIM_LOCK;
    return state().removed;
}

std::optional<SimCard> SimDevice::card() const
{
    SIM_LOCK;
    return state().card;
}

bool SimDevice::authorised() const
{
    SIM_LOCK;
    return state().authorised;
}

void SimDevice::authorise(int registerSector, Key password)
{
    SIM_LOCK;
    DeviceState &device = state();
    // Sets the site without checking for a card.
    device.authorised = true;
    device.siteSector = registerSector;
    device.sitePassword = password;
}

void SimDevice::deauthorise()
{
    SIM_LOCK;
    state().authorised = false;
}

void SimDevice::injectFault(Fault fault, int commands)
{
    SIM_LOCK;
    // A count of zero or less queues nothing. New entries go behind any already queued.
    for (int i = 0; i < commands; ++i)
        state().faults.push_back(QueuedFault {false, fault, 0});
}

void SimDevice::injectStatus(std::uint8_t status, int commands)
{
    SIM_LOCK;
    // Fault::NoAnswer is only a placeholder here, because forcedStatus makes write ignore it.
    for (int i = 0; i < commands; ++i)
        state().faults.push_back(QueuedFault {true, Fault::NoAnswer, status});
}

void SimDevice::clearFaults()
{
    SIM_LOCK;
    state().faults.clear();
}

std::vector<Report> SimDevice::receivedReports() const
{
    SIM_LOCK;
    return state().received;
}

Report SimDevice::lastReport() const
{
    SIM_LOCK;
    const auto &received = state().received;
    return received.empty() ? Report {} : received.back();
}

void SimDevice::clearReceivedReports()
{
    SIM_LOCK;
    state().received.clear();
}

#undef SIM_LOCK

} // namespace encodra::sim

// C linkage keeps the symbol name unmangled, so it can be looked up by name.
extern "C" const EncodraTransport *EncodraSimTransport(void)
{
    return &encodra::sim::kSimTransport;
}
