-- The calculation engine's front door. Wickmere starts it as
--   bin/luajit pob_server.lua        (working folder: src)
-- and speaks a line protocol on its standard input and output:
--   request   one JSON object per line: {"id":1,"mainSocketGroup":2,"xml":"<PathOfBuilding2>..."}
--             or {"quit":true}, after which the engine ends; it also ends at end of input
--   answer    one line per request: "CWPOB " and one JSON value, flushed at once
-- The first answer, before any request, is {"ready":true} (or {"ready":false,"error":"..."}).
-- Anything else written to the output is skipped by the host, so the calculator may log freely.
--
-- The calculation itself is the module cw_bridge, found on the module path from the working
-- folder: a table with calculate(xml, group) returning the answer table (group is nil when the
-- build's own main group is wanted) and an optional init() run once before the ready answer.
-- The folder ships with a small stand-in; the README says how to plug in the real scripts.
--
-- Loaded with loadfile(path)("library"), the file only hands back its functions.

local cjson = require("cjson")

local M = {}
-- The stand-in marks its arrays through this module, so it must be found by name.
package.loaded.pob_server = M

local function is_array(t)
  if getmetatable(t) == M.array_mt then return true end
  local n = #t
  if n == 0 then return false end
  local count = 0
  for _ in pairs(t) do count = count + 1 end
  return count == n
end

-- Marks a table as an array, so that an empty one is written as [] rather than {}.
M.array_mt = {}
function M.array(t)
  return setmetatable(t or {}, M.array_mt)
end

-- JSON text of a value. Numbers that are not finite become null: JSON has no word for them and
-- a calculation can produce them (a build without life has infinite hits to die).
function M.encode(value)
  local kind = type(value)
  if kind == "nil" then
    return "null"
  elseif kind == "boolean" then
    return value and "true" or "false"
  elseif kind == "number" then
    if value ~= value or value == math.huge or value == -math.huge then return "null" end
    return cjson.encode(value)
  elseif kind == "string" then
    return cjson.encode(value)
  elseif kind == "table" then
    local parts = {}
    if is_array(value) then
      for i = 1, #value do parts[i] = M.encode(value[i]) end
      return "[" .. table.concat(parts, ",") .. "]"
    end
    for k, v in pairs(value) do
      parts[#parts + 1] = cjson.encode(tostring(k)) .. ":" .. M.encode(v)
    end
    return "{" .. table.concat(parts, ",") .. "}"
  end
  error("cannot write a " .. kind .. " as JSON")
end

function M.send(value)
  local ok, text = pcall(M.encode, value)
  if not ok then text = M.encode({ error = "answer not writable: " .. tostring(text) }) end
  io.stdout:write("CWPOB ", text, "\n")
  io.stdout:flush()
end

function M.load_bridge()
  local ok, bridge = pcall(require, "cw_bridge")
  if not ok then return nil, tostring(bridge) end
  if type(bridge) ~= "table" or type(bridge.calculate) ~= "function" then
    return nil, "cw_bridge has no calculate(xml, group)"
  end
  if type(bridge.init) == "function" then
    local started, err = pcall(bridge.init)
    if not started then return nil, tostring(err) end
  end
  return bridge
end

-- The answer to one request line, or nil for the quit line.
function M.handle(bridge, line)
  local ok, request = pcall(cjson.decode, line)
  if not ok or type(request) ~= "table" then
    return { error = "request is not a JSON object" }
  end
  if request.quit == true then return nil end
  if type(request.xml) ~= "string" then return { error = "request has no xml" } end
  local group = request.mainSocketGroup
  if type(group) ~= "number" then group = nil end
  local done, answer = pcall(bridge.calculate, request.xml, group)
  if not done then return { error = tostring(answer) } end
  if type(answer) ~= "table" then return { error = "the calculator gave no answer" } end
  return answer
end

function M.serve(bridge)
  for line in io.stdin:lines() do
    line = line:gsub("\r$", "")
    if line ~= "" then
      local answer = M.handle(bridge, line)
      if answer == nil then return end
      M.send(answer)
    end
  end
end

function M.main()
  local bridge, err = M.load_bridge()
  if not bridge then
    M.send({ ready = false, error = err })
    return
  end
  M.send({ ready = true })
  M.serve(bridge)
end

if ... == "library" then return M end
M.main()
