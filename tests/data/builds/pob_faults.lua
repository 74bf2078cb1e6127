-- The engine's test copy: the real front door (copied beside it as real_server.lua) with fault
-- modes. A request whose xml reads "fault:<mode>" misbehaves as that mode says; any other
-- request is served by the stand-in calculator as usual. The file startup_fault in the engine
-- folder (one word) makes the start misbehave. Marker files in the engine folder make a fault
-- happen once only.

local here = arg[0]:match("^(.*)/[^/]*$") or "."
local server = assert(loadfile(here .. "/real_server.lua"))("library")
local cjson = require("cjson")

local function exists(path)
  local f = io.open(path, "r")
  if f then f:close() end
  return f ~= nil
end

-- True the first time it is asked for a name, false afterwards.
local function first_time(name)
  local path = here .. "/" .. name
  if exists(path) then return false end
  local f = assert(io.open(path, "w"))
  f:close()
  return true
end

local function read_word(path)
  local f = io.open(path, "r")
  if not f then return nil end
  local word = f:read("*l")
  f:close()
  return word
end

local function pid()
  local f = io.open("/proc/self/stat", "r")
  local text = f:read("*l")
  f:close()
  return tonumber(text:match("^(%d+)"))
end

local function raw(text)
  io.stdout:write(text)
  io.stdout:flush()
end

local function block_forever()
  -- Nothing more comes on the input while the host waits for this answer.
  io.stdin:read("*l")
  os.exit(0)
end

local function echo(line)
  return { raw = line, pid = pid() }
end

local faults = {}

function faults.echo(line) server.send(echo(line)) end

function faults.log(line)
  raw("loading the scripts...\n\n   \n\t\r\n")
  raw("CWPOB\n")                        -- the marker without its blank
  raw("CWPO\n")                         -- shorter than the marker
  raw(" CWPOB {\"leading\":true}\n")    -- not at the start of the line
  -- Trailing CR LF and Unicode white space (no-break space, ideographic space, line
  -- separator, next line) after the value.
  raw("CWPOB " .. server.encode(echo(line)) .. " \194\160\227\128\128\226\128\168\194\133\r\n")
end

function faults.badjson() raw("CWPOB {\"ready\": tru\n") end

function faults.crash() os.exit(3) end

function faults.crash_once(line)
  if first_time("crashed") then os.exit(3) end
  server.send(echo(line))
end

function faults.hang() block_forever() end

function faults.hang_once(line)
  if first_time("hung") then block_forever() end
  server.send(echo(line))
end

-- A grandchild keeps the output open after the engine itself has gone.
function faults.grandchild()
  os.execute("sleep 600 &")
  os.exit(0)
end

-- Answers, then stops reading its input for good (but stays alive).
function faults.deaf(line)
  server.send(echo(line))
  os.execute("sleep 600")
  os.exit(0)
end

-- Answers only when the test writes a line into the named FIFO.
function faults.gate(line, argument)
  local f = assert(io.open(argument, "r"))
  f:read("*l")
  f:close()
  server.send(echo(line))
end

function faults.big(line)
  local answer = echo(line)
  answer.filler = string.rep("x", 100000)
  server.send(answer)
end

-- A skipped line that is not UTF-8, before a good answer.
function faults.nonutf8(line)
  raw("log \255\254 line\n")
  server.send(echo(line))
end

function faults.deep()
  raw("CWPOB " .. string.rep("[", 100000) .. string.rep("]", 100000) .. "\n")
end

local function handle(bridge, line)
  local ok, request = pcall(cjson.decode, line)
  if ok and type(request) == "table" and type(request.xml) == "string" then
    local mode, argument = request.xml:match("^fault:([%w_-]+):?(.*)$")
    if mode then
      local fault = faults[mode:gsub("-", "_")]
      if not fault then
        server.send({ error = "unknown fault " .. mode })
      else
        fault(line, argument)
      end
      return true
    end
  end
  local answer = server.handle(bridge, line)
  if answer == nil then return false end
  server.send(answer)
  return true
end

local startup = read_word(here .. "/startup_fault")
if startup == "notready" then
  server.send({ ready = false })
  block_forever()
elseif startup == "notready-error" then
  server.send({ ready = false, error = "the scripts did not load" })
  block_forever()
elseif startup == "crash" then
  os.exit(3)
elseif startup == "crash-once" and first_time("start-crashed") then
  os.exit(3)
elseif startup == "badjson" then
  faults.badjson()
  block_forever()
elseif startup == "silent" then
  block_forever()
end

local bridge, err = server.load_bridge()
if not bridge then
  server.send({ ready = false, error = err })
  return
end
server.send({ ready = true })
for line in io.stdin:lines() do
  line = line:gsub("\r$", "")
  if line ~= "" and not handle(bridge, line) then break end
end
