# Writes a random well-formed script program (seeded by the first argument) for the script fuzz
# target: every statement form, calls with arguments, loops with bounds, the built-ins that
# touch variables. Usage: for i in $(seq 1 2000); do python3 make_programs.py $i > out/$i.scp; done
import random, sys
random.seed(int(sys.argv[1]))
V=['$a','$b','$c','$g','$h','$s','$T','$A']
F=['F1','F2','F3']
def atom(d):
    r=random.random()
    if r<0.25: return random.choice(V)
    if r<0.4: return str(random.randint(-3,9))
    if r<0.47: return random.choice(['"x"','"Ab"','""','"3"'])
    if r<0.52: return random.choice(['1.5','0.0','2.25'])
    if r<0.55: return 'Vec(1,2,%d)'%random.randint(0,2)
    if r<0.58: return "'q'"
    if r<0.62: return random.choice(['Param1','Param2','TRUE','OFF','nothing'])
    if r<0.70 and d<3: return '%s(%s)'%(random.choice(F),', '.join(expr(d+1) for _ in range(random.randint(0,3))))
    if r<0.74 and d<3: return random.choice(['Min','Max'])+'(%s, %s)'%(expr(d+1),expr(d+1))
    if r<0.76: return 'GetValue("%s")'%random.choice(V)
    if r<0.78: return 'SetValue("%s", %s)'%(random.choice(V),expr(d+1))
    if r<0.80: return random.choice(V)+random.choice(['++','--'])
    if r<0.82: return 'F3'
    if r<0.84: return 'SendMessage("ScriptParser", "equal", "%s INT 4")'%random.choice(V)
    return '(%s)'%expr(d+1) if d<4 else '1'
def expr(d=0):
    if d>4: return atom(d)
    r=random.random()
    if r<0.3: return atom(d)
    if r<0.5: return '%s %s %s'%(atom(d),random.choice(['+','-','*','/','%']),expr(d+1))
    if r<0.62: return '%s %s %s'%(atom(d),random.choice(['==','!=','<','<=','>','>=']),atom(d))
    if r<0.7: return '%s %s %s'%(atom(d),random.choice(['&&','||']),expr(d+1))
    if r<0.76: return '%s ? %s : %s'%(atom(d),atom(d),atom(d))
    if r<0.8: return random.choice(['!','-','+'])+atom(d)
    return '%s %s %s'%(random.choice(V),random.choice(['=','+=','-=','*=','/=','%=']),expr(d+1))
def stmt(d, loop):
    r=random.random()
    if d>3 or r<0.4: return expr()+';'
    if r<0.5: return 'if (%s) { %s } else if (%s) { %s } else { %s }'%(expr(),block(d,loop),expr(),block(d,loop),block(d,loop))
    if r<0.57: return 'if (%s) { %s }'%(expr(),block(d,loop))
    if r<0.64:
        v=random.choice(['$i','$j']); return 'for (%s = 0; %s < %d; %s++) { %s }'%(v,v,random.randint(0,4),v,block(d,True))
    if r<0.7: return '$w = 0; while ($w < %d) { $w++; %s }'%(random.randint(0,3),block(d,True))
    if r<0.75: return '$w = 0; do { $w += 1; %s } while ($w < %d);'%(block(d,True),random.randint(0,3))
    if r<0.83:
        cs=' '.join('case %s: { %s }'%(random.choice(['0','1','2','"x"','$a']),block(d,loop)+random.choice(['',' break;'])) for _ in range(random.randint(1,3)))
        if random.random()<0.5: cs+=' default: { %s }'%block(d,loop)
        return 'switch (%s) { %s }'%(expr(),cs)
    if r<0.86 and loop: return random.choice(['break;','continue;'])
    if r<0.89: return 'return %s;'%expr()
    if r<0.92: return 'static %s = %s;'%(random.choice(V),expr())
    if r<0.94: return random.choice(['5;','else;',';','"s";'])
    return '{ %s }'%block(d,loop)
def block(d,loop): return ' '.join(stmt(d+1,loop) for _ in range(random.randint(0,3)))
out=[]
out.append('%s = %s, %s = "k";'%(random.choice(V),expr(),random.choice(V)))
for f in F:
    out.append('%s() {\n %s\n}'%(f, block(0,False).replace('; ',';\n ')))
out.append('Process() { %s }'%block(0,False))
out.append('ScriptMain() { %s }'%block(0,False))
print('\n'.join(out))
